#pragma once

// jcampconverter, the JCAMP-DX reader behind the web's spectroscopy tools, run by node on a file
// (tests/jcamp/read-jcamp.mjs, at the version tests/jcamp/package-lock.json pins, which ./test
// installs into the build tree's jcamp folder), and its spectra compared with what
// support/JcampReader.h reads of the same file.

#include "support/JcampReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <vector>

struct ConvertedSpectrum {
    QByteArray title;
    std::vector<double> x, y;
};

namespace jcampconverter {

inline const QString Folder = QDir::cleanPath(QStringLiteral(HALVANE_BIN_DIR "/../jcamp"));

inline std::vector<double> numbers(const QByteArray& line, const char* name) {
    std::vector<double> out;
    const QByteArray prefix = QByteArray(name) + ' ';
    if (line != name && !line.startsWith(prefix))
        throw std::runtime_error("jcampconverter's output has no line " + std::string(name));
    for (const QByteArray& field : line.mid(prefix.size()).split(' ')) {
        if (field.isEmpty())
            continue;
        double value = 0;
        const auto result = std::from_chars(field.begin(), field.end(), value);
        if (result.ec != std::errc() || result.ptr != field.end())
            throw std::runtime_error("not a number in jcampconverter's output: " +
                                     field.toStdString());
        out.push_back(value);
    }
    return out;
}

} // namespace jcampconverter

// The spectra jcampconverter finds in the file; nothing, with the test failed, where node or the
// reader is missing or fails.
inline std::optional<std::vector<ConvertedSpectrum>> jcampconverterSpectra(const QString& path) {
    if (!QFileInfo::exists(jcampconverter::Folder + "/node_modules/jcampconverter")) {
        ADD_FAILURE() << "jcampconverter is not installed in "
                      << jcampconverter::Folder.toStdString()
                      << ": ./test installs it (npm ci --prefix build-test/jcamp, with "
                         "tests/jcamp/package*.json copied there)";
        return std::nullopt;
    }
    QProcess node;
    node.start(QStringLiteral("node"),
               {QStringLiteral(HALVANE_SOURCE_DIR "/tests/jcamp/read-jcamp.mjs"),
                jcampconverter::Folder, path});
    if (!node.waitForStarted() || !node.waitForFinished(60000) ||
        node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0) {
        ADD_FAILURE() << "node read-jcamp.mjs failed: " << node.errorString().toStdString() << "\n"
                      << node.readAllStandardError().toStdString();
        node.kill();
        node.waitForFinished();
        return std::nullopt;
    }
    try {
        QList<QByteArray> lines = node.readAllStandardOutput().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        const std::vector<double> count = jcampconverter::numbers(lines.value(0), "spectra");
        if (count.size() != 1 || double(lines.size()) != 1 + 3 * count[0])
            throw std::runtime_error("jcampconverter's output is not its spectra's lines");
        std::vector<ConvertedSpectrum> spectra;
        for (qsizetype i = 1; i + 2 < lines.size(); i += 3) {
            if (!lines[i].startsWith("title "))
                throw std::runtime_error("a spectrum without its title line");
            spectra.push_back({lines[i].mid(6), jcampconverter::numbers(lines[i + 1], "x"),
                               jcampconverter::numbers(lines[i + 2], "y")});
        }
        return spectra;
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
        return std::nullopt;
    }
}

// jcampconverter reads each XYDATA block of the file, in order, as the standard's rules read it:
// the same title, the same x and y to the last bit. It reads no other table (XYPOINTS).
inline void expectJcampconverterReadsTheXyData(const QString& path) {
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    const JcampBlock file = readJcamp(in.readAll());
    std::vector<const JcampBlock*> even;
    for (const JcampBlock* block : file.spectra())
        if (block->value("XYDATA"))
            even.push_back(block);
    const auto converted = jcampconverterSpectra(path);
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->size(), even.size());
    for (std::size_t k = 0; k < even.size(); ++k) {
        const ConvertedSpectrum& spectrum = (*converted)[k];
        const JcampBlock& block = *even[k];
        EXPECT_EQ(spectrum.title, *block.value("TITLE")) << k;
        ASSERT_EQ(spectrum.x.size(), block.points.size()) << k;
        ASSERT_EQ(spectrum.y.size(), block.points.size()) << k;
        for (std::size_t i = 0; i < block.points.size(); ++i) {
            ASSERT_EQ(spectrum.x[i], block.points[i].first) << "block " << k << ", point " << i;
            ASSERT_EQ(spectrum.y[i], block.points[i].second) << "block " << k << ", point " << i;
        }
    }
}
