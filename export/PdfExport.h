#pragma once
// Contacts as business cards in a PDF (ContactCardPainter), A4 portrait with
// margins of 20 points, at screen resolution. The file is put in place only
// by end(), so a failed or cancelled run leaves whatever was at the path.
#include "AbsFormatExport.h"
#include "ContactCardPainter.h"
#include "ExportFile.h"

#include "core/Contact.h"

#include <memory>

class QPdfWriter;

class PdfExport : public AbsFormatExport<pim::_Contact const> {
public:
    explicit PdfExport(const QString& path);
    ~PdfExport() override;

    // Creates the file and starts page 1. Throws "create file error. %1".
    void begin() override;
    void write(const pim::_Contact& contact) override;
    // Finishes the PDF. Throws "write file error. %1" when a write failed.
    void end() override;

private:
    ExportFile file_;
    std::unique_ptr<QPdfWriter> printer_;
    ContactCardPainter cards_;
};
