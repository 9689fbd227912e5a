/*
 * Writes contacts as business-card pages into a PDF. begin() opens the output file, puts a
 * QPdfWriter on its device and starts the card painter; write() paints one card per contact; end()
 * finishes painting, drops the writer and commits the file.
 */
#include "PdfExport.h"

#include <QPdfWriter>

#include <stdexcept>

PdfExport::PdfExport(const QString& path) : file_(path) {}

PdfExport::~PdfExport() = default;

void PdfExport::begin() {
    file_.open();
    printer_ = std::make_unique<QPdfWriter>(file_.device());
    printer_->setResolution(96);
    printer_->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20), QPageLayout::Point));
    if (!cards_.begin(printer_.get()))
        throw std::runtime_error(QStringLiteral("create file error. %1").arg(file_.path()).toStdString());
}

void PdfExport::write(const pim::_Contact& contact) { cards_.paintCard(contact); }

void PdfExport::end() {
    cards_.end();
    printer_.reset();
    file_.commit();
}
