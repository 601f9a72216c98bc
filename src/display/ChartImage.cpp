#include "display/ChartImage.h"

#include "base/Error.h"
#include "base/RegularFile.h"
#include "base/VisibleText.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {

enum class ImageFormat { Png, Svg, Pdf };

Error fileError(const QString& path, const QString& reason) {
    return Error(ErrorKind::File,
                 QString("Could not save the chart image %1: %2").arg(visibleText(path), reason));
}

ImageFormat formatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png")
        return ImageFormat::Png;
    if (suffix == "svg")
        return ImageFormat::Svg;
    if (suffix == "pdf")
        return ImageFormat::Pdf;
    throw fileError(path, "the name must end in .png, .svg or .pdf.");
}

// Vector output keeps lines as lines and texts as texts.
void paintVector(QCustomPlot& chart, QPaintDevice& device, QSize size) {
    QCPPainter painter;
    if (!painter.begin(&device))
        return;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    chart.toPainter(&painter, size.width(), size.height());
    painter.end();
}

bool writeImage(QCustomPlot& chart, QSaveFile& file, ImageFormat format, QSize size) {
    switch (format) {
    case ImageFormat::Png:
        return chart.toPixmap(size.width(), size.height()).toImage().save(&file, "PNG");
    case ImageFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Halvane chart"));
        paintVector(chart, svg, size);
        return true;
    }
    case ImageFormat::Pdf: {
        // One point per screen pixel, so the page is the chart's size.
        QPdfWriter pdf(&file);
        pdf.setResolution(72);
        pdf.setPageSize(
            QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF());
        pdf.setCreator(QStringLiteral("Halvane"));
        paintVector(chart, pdf, size);
        return true;
    }
    }
    return false;
}

} // namespace

void copyChartImage(QCustomPlot& chart) {
    QApplication::clipboard()->setImage(chart.toPixmap().toImage());
    // Drawing off screen laid the chart out for the image; the screen gets its own back.
    chart.replot();
}

void saveChartImage(QCustomPlot& chart, const QString& path, QSize size) {
    const ImageFormat format = formatOf(path);
    if (size.isEmpty())
        throw fileError(path, "the image has no size.");
    if (!mayReplaceWithFile(path))
        throw fileError(path, "it is not a regular file.");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(path, file.errorString() + '.');
    const bool written = writeImage(chart, file, format, size);
    chart.replot();
    if (!written || file.error() != QFileDevice::NoError) {
        const QString reason = file.error() != QFileDevice::NoError
                                   ? file.errorString()
                                   : QString("the image could not be encoded");
        file.cancelWriting();
        throw fileError(path, reason + '.');
    }
    if (!file.commit())
        throw fileError(path, file.errorString() + '.');
}
