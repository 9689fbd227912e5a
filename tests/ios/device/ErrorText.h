#pragma once
// The text of the std::runtime_error a call throws, "<no exception>" when it returns.
#include <QString>

#include <functional>
#include <stdexcept>

inline QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no exception>");
}
