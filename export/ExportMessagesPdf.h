#pragma once
// One conversation as a PDF of chat bubbles (MessageBubblePainter), A4 with
// margins of 20 points, at screen resolution (96 dots per inch). The file is
// put in place only by end(), so a failed or cancelled run leaves whatever
// was at the path.
#include "core/MsgMessage.h"
#include "export/AbsFormatExport.h"
#include "export/ExportFile.h"
#include "export/MessageBubblePainter.h"

#include <memory>

class QPdfWriter;

class ExportMessagesPdf : public AbsFormatExport<_MsgMessage> {
public:
    explicit ExportMessagesPdf(const QString& path);
    ~ExportMessagesPdf() override;

    // Creates the file and starts page 1. Throws "create file error. %1".
    void begin() override;
    void write(const _MsgMessage& message) override;
    // Finishes the PDF. Throws "write file error. %1" when a write failed.
    void end() override;

private:
    ExportFile file;
    std::unique_ptr<QPdfWriter> printer;
    MessageBubblePainter bubbles;
};
