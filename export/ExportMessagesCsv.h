#pragma once
// Messages as one CSV table: date,send,person,number,content, UTF-8 without
// byte-order mark, lines ending in a line feed. Cells a spreadsheet would run
// as formulas are guarded (csvGuardFormula). The file is put in place only
// by end(); until then a file that was at the path stays as it was.
#include "core/MsgMessage.h"
#include "export/AbsFormatExport.h"
#include "export/ExportFile.h"

#include <QTextStream>

class ExportMessagesCsv : public AbsFormatExport<_MsgMessage> {
public:
    explicit ExportMessagesCsv(const QString& path);
    ~ExportMessagesCsv() override;

    // Throws "create file error. %1".
    void begin() override;
    void write(const _MsgMessage& message) override;
    // Throws "write file error. %1" when a write of the run failed.
    void end() override;

private:
    ExportFile file;
    QTextStream stream;
};
