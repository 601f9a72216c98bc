#pragma once

// The layer rule of src/: which folders a folder may include, as the README's table says, and
// that the engine stays free of Qt's GUI, widgets and printing.

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The engine: the layers that need Qt Core only and never ask the user.
inline constexpr std::array<std::string_view, 6> engineFolders{
    "base", "camera", "measurement", "processing", "files", "session"};

inline bool isEngineFolder(std::string_view folder) {
    return std::find(engineFolders.begin(), engineFolders.end(), folder) != engineFolders.end();
}

struct LayerTable {
    std::map<std::string, std::vector<std::string>> includes; // folder -> folders it may include
    std::vector<std::string> defects;
};

inline std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

inline std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t end = text.find(separator); end != std::string_view::npos;
         end = text.find(separator)) {
        parts.push_back(trimmed(text.substr(0, end)));
        text.remove_prefix(end + 1);
    }
    parts.push_back(trimmed(text));
    return parts;
}

// The cells of a Markdown table row, without the empty ones outside the outer bars.
inline std::vector<std::string_view> cellsOf(std::string_view line) {
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '|' || line.back() != '|')
        return {};
    return splitOn(line.substr(1, line.size() - 2), '|');
}

inline std::vector<std::string_view> linesOf(std::string_view text) {
    return splitOn(text, '\n');
}

// The |---|---| line under a table's heading.
inline bool isRule(const std::vector<std::string_view>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](std::string_view cell) {
        return !cell.empty() && cell.find_first_not_of("-:") == std::string_view::npos;
    });
}

// The rows of the table headed `| folder | holds | includes |`.
inline LayerTable parseLayerTable(std::string_view readme) {
    LayerTable table;
    const std::vector<std::string_view> lines = linesOf(readme);
    const std::vector<std::string_view> heading{"folder", "holds", "includes"};
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](std::string_view l) { return cellsOf(l) == heading; });
    if (line == lines.end()) {
        table.defects.push_back("the README has no table headed | folder | holds | includes |");
        return table;
    }
    for (++line; line != lines.end() && !cellsOf(*line).empty(); ++line) {
        const std::vector<std::string_view> cells = cellsOf(*line);
        if (isRule(cells))
            continue;
        const std::string_view first = cells.front();
        if (cells.size() < 3 || first.size() < 4 || !first.starts_with('`') ||
            !first.ends_with("/`")) {
            table.defects.push_back("the row \"" + std::string(*line) +
                                    "\" does not start with a folder written `name/`");
            continue;
        }
        const std::string folder(first.substr(1, first.size() - 3));
        if (table.includes.contains(folder)) {
            table.defects.push_back("the table has two rows for " + folder + "/");
            continue;
        }
        std::vector<std::string>& allowed = table.includes[folder];
        if (cells.back() == "—")
            continue;
        for (std::string_view name : splitOn(cells.back(), ',')) {
            if (name.empty())
                table.defects.push_back("the row of " + folder + "/ has an empty include name");
            else
                allowed.emplace_back(name);
        }
    }
    return table;
}

// What makes the table disagree with src/: a folder without a row, a row or an include naming
// a folder that is not there.
inline std::vector<std::string> tableMismatches(const LayerTable& table,
                                                const std::set<std::string>& srcFolders) {
    std::vector<std::string> mismatches;
    for (const std::string& folder : srcFolders) {
        if (!table.includes.contains(folder))
            mismatches.push_back("src/" + folder + "/ has no row in the README's layer table");
    }
    for (const auto& [folder, allowed] : table.includes) {
        if (!srcFolders.contains(folder))
            mismatches.push_back("the layer table has a row for " + folder +
                                 "/, which has no sources under src/");
        for (const std::string& name : allowed) {
            if (!table.includes.contains(name))
                mismatches.push_back("the row of " + folder + "/ lets it include " + name +
                                     ", which has no row");
        }
    }
    return mismatches;
}

// The table as read, with its disagreements with src/ among its defects.
inline LayerTable checkedLayerTable(std::string_view readme,
                                    const std::set<std::string>& srcFolders) {
    LayerTable table = parseLayerTable(readme);
    for (std::string& mismatch : tableMismatches(table, srcFolders))
        table.defects.push_back(std::move(mismatch));
    return table;
}

struct Include {
    int line;
    std::string name; // as written between the quotes or the angle brackets
    bool angled;
};

inline std::vector<Include> includesOf(std::string_view source) {
    std::vector<Include> includes;
    int number = 0;
    for (std::string_view line : linesOf(source)) {
        ++number;
        line = trimmed(line);
        if (!line.starts_with('#'))
            continue;
        line = trimmed(line.substr(1));
        if (!line.starts_with("include"))
            continue;
        line = trimmed(line.substr(7));
        if (line.empty() || (line.front() != '"' && line.front() != '<'))
            continue;
        const bool angled = line.front() == '<';
        const std::size_t end = line.find(angled ? '>' : '"', 1);
        if (end != std::string_view::npos)
            includes.push_back({number, std::string(line.substr(1, end - 1)), angled});
    }
    return includes;
}

// Whether `name` names a file of one of the modules' include folders, directly (<QWidget>) or
// through the module's name (<QtWidgets/QWidget>).
inline bool isQtHeaderOf(std::string_view name,
                         const std::vector<std::filesystem::path>& moduleDirs) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::path& dir : moduleDirs) {
        if (fs::is_regular_file(dir / name, error))
            return true;
        const std::string_view module = name.substr(0, name.find('/'));
        if (module == dir.filename().string() && module.size() < name.size() &&
            fs::is_regular_file(dir.parent_path() / name, error))
            return true;
    }
    return false;
}

inline std::string allowedList(const std::vector<std::string>& allowed) {
    std::string list = "itself";
    for (const std::string& name : allowed)
        list += ", " + name;
    return list;
}

// Every include of `source` (the file `file` of src/folder/) that breaks the rule.
inline std::vector<std::string>
layerViolations(std::string_view file, const std::string& folder, std::string_view source,
                const LayerTable& table, const std::vector<std::filesystem::path>& qtGuiDirs) {
    std::vector<std::string> violations;
    const bool engine = isEngineFolder(folder);
    const auto row = table.includes.find(folder);
    const std::vector<std::string> none;
    const std::vector<std::string>& allowed = row == table.includes.end() ? none : row->second;
    for (const Include& include : includesOf(source)) {
        const std::string where = std::string(file) + ":" + std::to_string(include.line);
        if (include.angled) {
            if (engine && isQtHeaderOf(include.name, qtGuiDirs))
                violations.push_back(where + " includes <" + include.name +
                                     ">, a header of Qt's GUI, widgets or printing, but " + folder +
                                     "/ is part of the engine");
            continue;
        }
        const std::string included = include.name.substr(0, include.name.find('/'));
        // The engine never asks the user, whatever the table says.
        if (engine && included == "prompts")
            violations.push_back(where + " includes \"" + include.name + "\" but " + folder +
                                 "/ is part of the engine, which never asks the user");
        else if (included != folder &&
                 std::find(allowed.begin(), allowed.end(), included) == allowed.end())
            violations.push_back(where + " includes \"" + include.name + "\" but " + folder +
                                 "/ may include only: " + allowedList(allowed));
    }
    return violations;
}
