#pragma once
// Dates from outside, near and far, for every conversion of them into an
// instant: seconds since 2001-01-01 00:00:00 UTC, as a real (a property
// list's date) and as a whole number (a device database's column).
#include <QtGlobal>

#include <limits>
#include <optional>

namespace fardates {

// Milliseconds from the Unix epoch to 2001.
inline constexpr qint64 kEpochMs = 978307200000;

struct RealCase {
    const char* name;
    double seconds;
    std::optional<qint64> unixMs;  // the instant to the millisecond cut toward 2001; none: a null date
};

// QDateTime holds the milliseconds of qint64: from 2001, -9223373015161975.808
// to 9223371058547575.807 seconds. Doubles that large are even numbers.
inline const RealCase kReals[] = {
    {"nan", std::numeric_limits<double>::quiet_NaN(), {}},
    {"plusInfinity", std::numeric_limits<double>::infinity(), {}},
    {"minusInfinity", -std::numeric_limits<double>::infinity(), {}},
    {"theFuzzersDate", 9.52682e139, {}},
    {"itsNegative", -9.52682e139, {}},
    {"largestInt64", 9223372036854775807.0, {}},
    {"smallestInt64", -9223372036854775808.0, {}},
    {"lastInside", 9223371058547574.0, 9223372036854774000},
    {"firstBeyond", 9223371058547576.0, {}},
    {"firstInsideBelow", -9223373015161974.0, -9223372036854774000},
    {"firstBeyondBelow", -9223373015161976.0, {}},
    {"sixtyMillionYearsOn", 2e15, 2000000978307200000},
    {"ordinary", 400000000.5, 1378307200500},
    {"justBefore2001", -1.75, kEpochMs - 1750},
};

struct WholeCase {
    const char* name;
    qint64 seconds;
    std::optional<qint64> unixMs;  // none: a null date
};

inline const WholeCase kWholes[] = {
    {"largestInt64", std::numeric_limits<qint64>::max(), {}},
    {"smallestInt64", std::numeric_limits<qint64>::min(), {}},
    {"lastInside", 9223371058547575, 9223372036854775000},
    {"firstBeyond", 9223371058547576, {}},
    {"firstInsideBelow", -9223373015161975, -9223372036854775000},
    {"firstBeyondBelow", -9223373015161976, {}},
    {"past32Bits", qint64(1) << 40, ((qint64(1) << 40) + 978307200) * 1000},
    {"ordinary", 400000000, 1378307200000},
    {"before2001", -1, kEpochMs - 1000},
};

// The instant cut down to its second (before 1970 as after it).
inline qint64 wholeSecondMs(qint64 ms) { return ms - ((ms % 1000) + 1000) % 1000; }

}  // namespace fardates
