#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

// One scan block read back: what ScanBlockText wrote of one measurement.
struct ReadScanBlock {
    std::int32_t number = 0;
    // Records of averages, or each scan's counts (the individual kinds).
    bool average = true;
    // The elements the block was written for: the device's pixel count, both channels together.
    std::int32_t elements = 0;
    // Each channel's values in pixel order, one or two channels. The averages hold the values
    // shown. A one-channel block of individual scans holds no values shown: its channel is the
    // scans' sum divided as the program averages counts, in whole counts. A two-channel one
    // holds channel 1 and 2 of the values shown beside each scan.
    std::vector<std::vector<double>> channels;
    // Channel 1's x in nm, one per pixel, where a one-channel block gives wavelengths; empty
    // where the x are pixel numbers (each x its record's index) and in two-channel blocks, which
    // always give pixel numbers.
    std::vector<double> wavelengths;
    // The individual kinds: each scan's counts in the order the device gave its elements.
    std::vector<std::vector<std::int32_t>> scans;
};

// A series file: "Multiple", the date line, then scan blocks.
struct SeriesFileContent {
    QString dateTimeLine;
    std::vector<ReadScanBlock> blocks;
    // The line where a block starts that the file ends in: the writer hands each block to the
    // system whole, so only a crash while writing one leaves it cut off. 0 when none is.
    std::int64_t cutBlockLine = 0;
};

// Reads the text of a series file. A last block the file ends in before its empty line is left
// out and its line kept in cutBlockLine, so a recording a crash ended reads as the blocks
// written whole. Any other content throws std::runtime_error naming the text (`name`, such as
// `the series file "/data/run.txt"`) and the line; a line of more than TextLines::MaxLineBytes
// bytes throws UnreadableFile as soon as that many are read. Blocks of any kind may follow each
// other.
SeriesFileContent readSeriesText(QByteArrayView text, const QString& name);
// The same of the file at path, opened as readTextFile opens a file: one that cannot be opened
// or is no regular file throws UnreadableFile.
SeriesFileContent readSeriesFile(const QString& path);

// Reads the text of a display file: "Single", the pixel count and one whole block holding that
// many elements. Throws as readSeriesText does, a cut block included: a display file is
// replaced only once written in full.
ReadScanBlock readDisplayText(QByteArrayView text, const QString& name);
ReadScanBlock readDisplayFile(const QString& path);
