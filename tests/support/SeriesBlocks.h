#pragma once

#include "files/DisplayFile.h"
#include "files/TextLines.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The blocks of a series file, each read back by the program's own reader of averages (a
// block is what a display file holds after its first two lines). Anything but the header and
// whole blocks numbered from 0 fails the test.
inline std::vector<std::vector<double>> seriesBlocks(const QString& path, std::int32_t pixels) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("Multiple\r\n")) << text.left(40).toStdString();
    std::vector<std::vector<double>> blocks;
    const qsizetype dateLineEnd = text.indexOf("\r\n", 10);
    EXPECT_GT(dateLineEnd, 0) << "no date line";
    qsizetype at = dateLineEnd < 0 ? text.size() : dateLineEnd + 2;
    while (at < text.size()) {
        const QByteArray heading = "Scan " + QByteArray::number(qsizetype(blocks.size())) + ",";
        const qsizetype end = text.indexOf("\n\r\n", at);
        if (text.mid(at, heading.size()) != heading || end < 0) {
            ADD_FAILURE() << "no whole block " << blocks.size() << " at byte " << at << ": "
                          << text.mid(at, 40).toStdString();
            break;
        }
        QByteArray display = DisplayFileText(pixels, text.mid(at, end + 3 - at));
        QBuffer buffer(&display);
        buffer.open(QIODevice::ReadOnly);
        TextLines lines(buffer, "block");
        const DisplayChannels block = readDisplayChannels(lines, "block");
        EXPECT_EQ(block.ch1.size(), std::size_t(pixels)) << "block " << blocks.size();
        EXPECT_TRUE(block.ch2.empty()) << "block " << blocks.size();
        blocks.push_back(block.ch1);
        at = end + 3;
    }
    return blocks;
}
