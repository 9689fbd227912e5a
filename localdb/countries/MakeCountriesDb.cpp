// Build tool: turns the committed country table (countries.csv, RFC 4180,
// UTF-8, header line of the column names) into the read-only "countries.db"
// served from the resources. Usage: qv_make_countries_db IN.csv OUT.db
// The database is written beside OUT and renamed into place when complete.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kColumns = {"sn", "ln", "pnum", "mmc", "numc", "u2",
                                           "r1", "r2", "r3", "r4", "mnc_rx", "n"};

const char* kSchema =
    "PRAGMA page_size = 1024;"
    "PRAGMA encoding = 'UTF-8';"
    "CREATE TABLE countries (sn CHAR(2) PRIMARY KEY, ln TEXT, pnum TEXT, mmc TEXT, numc TEXT, u2 TEXT,"
    " r1 TEXT, r2 TEXT, r3 TEXT, r4 TEXT, mnc_rx TEXT, n TEXT);"
    "CREATE INDEX index_countries_pnum ON countries (pnum);"
    "CREATE TABLE mmc_sn (mmc CHAR(3) PRIMARY KEY, sn CHAR(2));"
    "CREATE INDEX index_mmc_sn ON mmc_sn (sn);";

// All records of an RFC 4180 text: quoted fields may hold commas, quotes
// (doubled) and line breaks.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
            fieldStarted = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (fieldStarted || !field.empty() || !record.empty()) {
                record.push_back(field);
                records.push_back(record);
            }
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        throw std::runtime_error("unterminated quoted field");
    if (fieldStarted || !field.empty() || !record.empty()) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);)
        parts.push_back(part);
    return parts;
}

struct Db {
    sqlite3* h = nullptr;
    ~Db() { sqlite3_close(h); }
    void exec(const char* sql) {
        char* msg = nullptr;
        if (sqlite3_exec(h, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            const std::string text = msg ? msg : sqlite3_errmsg(h);
            sqlite3_free(msg);
            throw std::runtime_error(text);
        }
    }
    void insert(const char* sql, const std::vector<std::string>& values) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(h));
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string(sqlite3_errmsg(h)) + " (" + values[0] + ")");
    }
};

void build(const std::string& csvPath, const std::string& outPath) {
    std::ifstream in(csvPath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + csvPath);
    std::stringstream buf;
    buf << in.rdbuf();
    const auto records = parseCsv(buf.str());
    if (records.empty() || records[0] != kColumns)
        throw std::runtime_error("unexpected header in " + csvPath);

    const std::string tmpPath = outPath + ".tmp";
    std::remove(tmpPath.c_str());
    Db db;
    if (sqlite3_open_v2(tmpPath.c_str(), &db.h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot create " + tmpPath);
    db.exec(kSchema);
    db.exec("BEGIN");
    std::set<std::string> codes;
    for (size_t r = 1; r < records.size(); ++r) {
        const auto& rec = records[r];
        if (rec.size() != kColumns.size())
            throw std::runtime_error("line " + std::to_string(r + 1) + ": expected 12 fields");
        db.insert("INSERT INTO countries (sn, ln, pnum, mmc, numc, u2, r1, r2, r3, r4, mnc_rx, n)"
                  " VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                  rec);
        for (const std::string& mcc : split(rec[3], ',')) {
            if (mcc.empty())
                continue;
            if (!codes.insert(mcc).second)
                throw std::runtime_error("mobile country code " + mcc + " listed twice");
            db.insert("INSERT INTO mmc_sn (mmc, sn) VALUES (?,?)", {mcc, rec[0]});
        }
    }
    db.exec("COMMIT");
    sqlite3_close(db.h);
    db.h = nullptr;
    if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0)
        throw std::runtime_error("cannot rename " + tmpPath + " to " + outPath);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " countries.csv countries.db\n";
        return 2;
    }
    try {
        build(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
