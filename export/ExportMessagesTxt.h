#pragma once
// Messages as one text table with padded columns (date 30, flag 6,
// conversation 40, then the text), UTF-8 without byte-order mark, lines ending
// in a line feed. The file is put in place only by end().
#include "core/MsgMessage.h"
#include "export/AbsFormatExport.h"
#include "export/ExportFile.h"

#include <QTextStream>

class ExportMessagesTxt : public AbsFormatExport<_MsgMessage> {
public:
    explicit ExportMessagesTxt(const QString& path);
    ~ExportMessagesTxt() override;

    // Throws "create file error. %1".
    void begin() override;
    void write(const _MsgMessage& message) override;
    // Throws "write file error. %1" when a write of the run failed.
    void end() override;

private:
    ExportFile file;
    QTextStream stream;
};
