/*
 * Prints one conversation to a PDF. begin() opens the ExportFile, puts a QPdfWriter on its device
 * and starts the bubble painter, write() hands each message to the painter, and end() finishes
 * painting, destroys the writer and then commits the file.
 */
#include "ExportMessagesPdf.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <stdexcept>

ExportMessagesPdf::ExportMessagesPdf(const QString& path) : file(path) {}

// Ends a painter still active when the exporter dies mid-run, for example after a throw, before
// the writer it paints on is destroyed.
ExportMessagesPdf::~ExportMessagesPdf() {
    if (bubbles.painter.isActive())
        bubbles.painter.end();
}

void ExportMessagesPdf::begin() {
    file.open();
    printer = std::make_unique<QPdfWriter>(file.device());
    printer->setResolution(96);
    printer->setCreator(QCoreApplication::translate("QObject", buildconfig::productName));
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                       QPageLayout::Point));
    if (!bubbles.begin(printer.get()))
        throw std::runtime_error(
            QStringLiteral("create file error. %1").arg(file.path()).toUtf8().toStdString());
}

void ExportMessagesPdf::write(const _MsgMessage& message) { bubbles.paintMessage(message); }

void ExportMessagesPdf::end() {
    bubbles.end();
    // The writer is released before commit(), so nothing writes to the device once the file is in
    // place.
    printer.reset();
    file.commit();
}
