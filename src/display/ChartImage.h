#pragma once

#include <QSize>
#include <QString>

class QCustomPlot;

// The chart as a picture on the clipboard, at its size on screen.
void copyChartImage(QCustomPlot& chart);

// Saves the chart drawn at size as PNG, SVG or PDF, chosen by the file's suffix. The image is
// written to a temporary file beside path and renamed when whole, so a failure leaves no part
// of it and an existing file as it was; a path that names no regular file (a device, a FIFO,
// a folder) is refused. A failure throws Error (File) with the reason.
void saveChartImage(QCustomPlot& chart, const QString& path, QSize size);
