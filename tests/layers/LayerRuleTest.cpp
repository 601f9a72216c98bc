/*
 * Checks the layer rule set by the "Source layout" table of README.md, where each row names a
 * folder of src/ and the folders it may include. Parameterized cases feed checkedLayerTable
 * made-up README texts, comparing the parsed include map and the defects. Others feed
 * layerViolations small sources against one fixed table. The last two tests run the same calls on
 * the real README.md and on every .h and .cpp under src/, read beneath sourceRoot, and gather all
 * findings into one failure message.
 */
#include "layers/LayerRule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// HALVANE_SOURCE_DIR must be defined at compile time; the real README.md and src/ are read beneath
// it.
const fs::path sourceRoot = fs::path(HALVANE_SOURCE_DIR);

// Taken from the Qt targets the GUI units link, so the check follows the installed Qt.
const std::vector<fs::path> qtGuiDirs{HALVANE_QT_GUI_DIR, HALVANE_QT_WIDGETS_DIR,
                                      HALVANE_QT_PRINTSUPPORT_DIR};

// Header and separator rows that open the table; the cases prepend them, while the two-column
// header of NoTable counts as no table at all.
const std::string heading = "| folder | holds | includes |\n|---|---|---|\n";

std::string fileText(const fs::path& path) {
    // Binary mode hands the bytes over as they are on disk, with line endings untranslated.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isSource(const fs::path& path) {
    return path.extension() == ".h" || path.extension() == ".cpp";
}

// The sources of src/folder/, at any depth, in a stable order.
std::vector<fs::path> sourcesOf(const fs::path& folder) {
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && isSource(entry.path()))
            sources.push_back(entry.path());
    }
    // Sorting fixes the order that directory iteration leaves open, so reports read the same on
    // each run.
    std::sort(sources.begin(), sources.end());
    return sources;
}

// The folders of src/ that hold sources; the files directly in src/ are the programs, which
// put the layers together and may include any of them.
std::set<std::string> srcFolders() {
    std::set<std::string> folders;
    // Not recursive: only direct subfolders of src/ count. One without any .h or .cpp at any depth
    // is left out, so a README row for it becomes a defect.
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceRoot / "src")) {
        if (entry.is_directory() && !sourcesOf(entry.path()).empty())
            folders.insert(entry.path().filename().string());
    }
    return folders;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

void expectEachMatches(const std::vector<std::string>& found,
                       const std::vector<std::string>& expected) {
    // ASSERT, not EXPECT: with unequal counts the loop below would index past the end of one
    // vector, so the test stops here and prints what was found.
    ASSERT_EQ(found.size(), expected.size()) << joined(found);
    // Matching is by substring and by position, so the expected fragments must follow the order in
    // which the checker reports them.
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_NE(found[i].find(expected[i]), std::string::npos)
            << "\"" << found[i] << "\" does not hold \"" << expected[i] << "\"";
}

// The folders stand for what srcFolders would return; includes must equal the parsed map exactly.
struct TableCase {
    const char* name;
    std::string readme;
    std::set<std::string> folders;
    std::map<std::string, std::vector<std::string>> includes;
    std::vector<std::string> defects; // a part of each, in order
};

class LayerRuleTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(LayerRuleTable, ReadsEachRowAndReportsWhatDisagreesWithSrc) {
    const TableCase& c = GetParam();
    // Defects come both from parsing the table and from comparing its rows with the given folders.
    const LayerTable table = checkedLayerTable(c.readme, c.folders);
    EXPECT_EQ(table.includes, c.includes);
    expectEachMatches(table.defects, c.defects);
}

// Rows end at the first line that is not one, so the `ghost/` line after the text is never read,
// and — means no includes. A row that cannot be read, or no table at all, adds no entry, so each
// folder it should cover is reported as well. A row without sources, an include without a row, a
// duplicate row and a trailing comma are reported, yet the rows stay in the map, with the empty
// include name dropped.
INSTANTIATE_TEST_SUITE_P(
    Fixture, LayerRuleTable,
    ::testing::Values(
        TableCase{"GoodRows",
                  "Text.\n\n" + heading +
                      "| `base/` | texts | — |\n| `camera/` | `Camera` | — |\n"
                      "| `files/` | files, tables | base, camera |\n"
                      "\nAfter the table.\n| `ghost/` | not a row | — |\n",
                  {"base", "camera", "files"},
                  {{"base", {}}, {"camera", {}}, {"files", {"base", "camera"}}},
                  {}},
        TableCase{"NoTable",
                  "| folder | holds |\n|---|---|\n| `base/` | texts |\n",
                  {"base"},
                  {},
                  {"no table headed", "src/base/ has no row"}},
        TableCase{"MissingRow",
                  heading + "| `base/` | texts | — |",
                  {"base", "session"},
                  {{"base", {}}},
                  {"src/session/ has no row"}},
        TableCase{"RowOfAFolderNotThere",
                  heading + "| `base/` | texts | — |\n| `measurement/` | records | base |\n",
                  {"base"},
                  {{"base", {}}, {"measurement", {"base"}}},
                  {"row for measurement/, which has no sources"}},
        TableCase{"IncludeOfAFolderWithoutRow",
                  heading + "| `base/` | texts | camra |\n",
                  {"base"},
                  {{"base", {"camra"}}},
                  {"lets it include camra, which has no row"}},
        TableCase{"FolderNotWrittenAsCode",
                  heading + "| base | texts | — |\n",
                  {"base"},
                  {},
                  {"does not start with a folder written `name/`", "src/base/ has no row"}},
        TableCase{"TwoRowsForAFolder",
                  heading + "| `base/` | texts | — |\n| `base/` | more | — |\n",
                  {"base"},
                  {{"base", {}}},
                  {"two rows for base/"}},
        TableCase{"EmptyIncludeName",
                  heading + "| `base/` | texts | — |\n| `files/` | files | base, |\n",
                  {"base", "files"},
                  {{"base", {}}, {"files", {"base"}}},
                  {"the row of files/ has an empty include name"}}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

struct IncludeCase {
    const char* name;
    const char* folder;
    const char* source;
    std::vector<std::string> violations; // a part of each, in order
};

class LayerRuleIncludes : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(LayerRuleIncludes, ReportsEveryIncludeTheLayerMayNotHave) {
    // The session's row wrongly lists prompts: the engine must still not include them.
    const LayerTable table = parseLayerTable(heading + "| `base/` | texts | — |\n"
                                                       "| `files/` | files | base |\n"
                                                       "| `session/` | engine | base, files, "
                                                       "prompts |\n"
                                                       "| `prompts/` | boxes | base |\n"
                                                       "| `shell/` | window | base, session, "
                                                       "prompts |\n");
    // parseLayerTable does not compare rows with src/; asserting here keeps a broken fixture table
    // from showing up as include failures.
    ASSERT_TRUE(table.defects.empty()) << joined(table.defects);
    const IncludeCase& c = GetParam();
    // The path only appears in messages, in the form src/<folder>/Unit.cpp:<line>.
    const std::string file = std::string("src/") + c.folder + "/Unit.cpp";
    expectEachMatches(layerViolations(file, c.folder, c.source, table, qtGuiDirs), c.violations);
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, LayerRuleIncludes,
    ::testing::Values(
        IncludeCase{"OwnFolder", "base", "#include \"base/Error.h\"\n", {}},
        IncludeCase{"ListedFolder", "files", "#include \"base/Error.h\"\n", {}},
        IncludeCase{"NothingListed",
                    "base",
                    "#include \"files/CsvTable.h\"\n",
                    {"src/base/Unit.cpp:1 includes \"files/CsvTable.h\" but base/ may include "
                     "only: itself"}},
        IncludeCase{"EveryViolationWithItsLine",
                    "files",
                    "#include \"base/Error.h\"\n#include \"session/Session.h\"\n\n"
                    "#  include \"shell/MainForm.h\"\n",
                    {"src/files/Unit.cpp:2 includes \"session/Session.h\" but files/ may "
                     "include only: itself, base",
                     "src/files/Unit.cpp:4 includes \"shell/MainForm.h\""}},
        IncludeCase{"PathOutOfItsFolder",
                    "files",
                    "#include \"../shell/MainForm.h\"\n",
                    {":1 includes \"../shell/MainForm.h\""}},
        IncludeCase{"CommentedOut", "base", "// #include \"shell/MainForm.h\"\n", {}},
        IncludeCase{"WidgetHeaderInEngine",
                    "files",
                    "#include <QString>\n#include <QWidget>\n",
                    {"src/files/Unit.cpp:2 includes <QWidget>, a header of Qt's GUI, widgets or "
                     "printing, but files/ is part of the engine"}},
        IncludeCase{"GuiHeaderByModuleInEngine",
                    "session",
                    "#include <QtGui/QPainter>\n",
                    {"includes <QtGui/QPainter>, a header of Qt's GUI"}},
        IncludeCase{"PrintHeaderInEngine",
                    "base",
                    "#include<QPrinter>\n",
                    {"includes <QPrinter>, a header of Qt's GUI"}},
        IncludeCase{"WholeModuleInEngine", "base", "#include <QtWidgets>\n", {"<QtWidgets>"}},
        IncludeCase{"CoreAndStandardHeadersInEngine",
                    "session",
                    "#include <QString>\n#include <QtCore/QObject>\n#include <QCoreApplication>\n"
                    "#include <vector>\n#include <sys/stat.h>\n",
                    {}},
        IncludeCase{"WidgetHeaderAboveEngine", "shell", "#include <QWidget>\n", {}},
        IncludeCase{"PromptsInEngineWhateverItsRow",
                    "session",
                    "#include \"prompts/Prompts.h\"\n",
                    {"includes \"prompts/Prompts.h\" but session/ is part of the engine, which "
                     "never asks the user"}},
        IncludeCase{"PromptsAboveEngine", "shell", "#include \"prompts/Prompts.h\"\n", {}}),
    [](const ::testing::TestParamInfo<IncludeCase>& info) { return std::string(info.param.name); });

TEST(LayerRule, TableMatchesTheFoldersOfSrc) {
    const LayerTable table = checkedLayerTable(fileText(sourceRoot / "README.md"), srcFolders());
    EXPECT_TRUE(table.defects.empty())
        << "README.md, section \"Source layout\":" << joined(table.defects);
    // Only folders holding sources are asked to have rows, so each name in engineFolders is
    // checked here too, whether or not its folder holds sources.
    for (std::string_view folder : engineFolders)
        EXPECT_TRUE(table.includes.contains(std::string(folder)))
            << "the engine folder " << folder << "/ has no row";
}

TEST(LayerRule, EverySourceIncludesOnlyTheFoldersItsRowAllows) {
    // Checked before any source is judged, since layerViolations is given these folders to
    // recognise GUI headers; a missing one stops the test with its path.
    for (const fs::path& dir : qtGuiDirs)
        ASSERT_TRUE(fs::is_directory(dir))
            << "no include folder of Qt's GUI, widgets or printing at \"" << dir.string() << "\"";
    const std::set<std::string> folders = srcFolders();
    const LayerTable table = checkedLayerTable(fileText(sourceRoot / "README.md"), folders);
    std::vector<std::string> violations;
    for (const std::string& folder : folders) {
        for (const fs::path& path : sourcesOf(sourceRoot / "src" / folder)) {
            // Relative to the source root with forward slashes, src/<folder>/..., the same form
            // the include cases use.
            const std::string file = path.lexically_relative(sourceRoot).generic_string();
            for (std::string& v : layerViolations(file, folder, fileText(path), table, qtGuiDirs))
                violations.push_back(std::move(v));
        }
    }
    // Collected over all files rather than failing per file, so one run lists every include that
    // breaks the rule.
    EXPECT_TRUE(violations.empty())
        << violations.size()
        << " includes break the layer rule of README.md:" << joined(violations);
}

} // namespace
