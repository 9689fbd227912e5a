#include "ContactLabels.h"

#include <initializer_list>
#include <utility>

namespace pim {

namespace {

QMap<int, QString> table(std::initializer_list<std::pair<int, const char*>> entries) {
    QMap<int, QString> map;
    for (const auto& [code, label] : entries)
        map.insert(code, QString::fromLatin1(label));
    return map;
}

}  // namespace

// Function-local statics: C++ guarantees a once-only, thread-safe build.

const QMap<int, QString>& phoneTypeLabels() {
    static const QMap<int, QString> t = table({
        {0, "Other"}, {1, "Home"}, {2, "Mobile"}, {3, "Work"}, {4, "Work Fax"}, {5, "Home Fax"},
        {6, "Pager"}, {8, "Callback"}, {9, "Car"}, {10, "Company Main"}, {11, "ISDN"}, {12, "Main"},
        {13, "Other Fax"}, {14, "Radio"}, {15, "Telex"}, {16, "TTY TDD"}, {17, "Work Mobile"},
        {18, "Work Pager"}, {19, "Assistant"}, {20, "MMS"}});
    return t;
}

const QMap<int, QString>& emailTypeLabels() {
    static const QMap<int, QString> t = table({{0, "Other"}, {1, "Home"}, {2, "Work"}, {4, "Mobile"}});
    return t;
}

const QMap<int, QString>& nicknameTypeLabels() {
    static const QMap<int, QString> t =
        table({{0, "Other"}, {1, "Default"}, {2, "Other"}, {3, "Maiden"}, {4, "Short"}, {5, "Initials"}});
    return t;
}

const QMap<int, QString>& eventTypeLabels() {
    static const QMap<int, QString> t = table({{0, "Other"}, {1, "Anniversary"}, {3, "Birthday"}});
    return t;
}

const QMap<int, QString>& imTypeLabels() {
    static const QMap<int, QString> t = table({{0, "Other"}, {1, "Home"}, {2, "Work"}});
    return t;
}

const QMap<int, QString>& imProtocolLabels() {
    static const QMap<int, QString> t = table({
        {0, "Other"}, {1, "AIM"}, {2, "MSN"}, {3, "Yahoo"}, {4, "Skype"}, {5, "QQ"}, {6, "Google Talk"},
        {7, "ICQ"}, {8, "Jabber"}, {9, "Net Meeting"}, {10, "Gadu Gadu"}, {11, "Facebook"}});
    return t;
}

const QMap<int, QString>& organizationTypeLabels() {
    static const QMap<int, QString> t = table({{0, "Other"}, {1, "Work"}});
    return t;
}

const QMap<int, QString>& relationTypeLabels() {
    static const QMap<int, QString> t = table({
        {0, "Other"}, {1, "Assistant"}, {2, "Brother"}, {3, "Child"}, {4, "Domestic Partner"},
        {5, "Father"}, {6, "Friend"}, {7, "Manager"}, {8, "Mother"}, {9, "Parent"}, {10, "Partner"},
        {11, "Referred by"}, {12, "Relative"}, {13, "Sister"}, {14, "Spouse"}});
    return t;
}

const QMap<int, QString>& addressTypeLabels() {
    static const QMap<int, QString> t = table({{0, "Other"}, {1, "Home"}, {2, "Work"}});
    return t;
}

const QMap<int, QString>& websiteTypeLabels() {
    static const QMap<int, QString> t = table({
        {0, "Other"}, {1, "Home page"}, {2, "Blog"}, {3, "Profile"}, {4, "Home"}, {5, "Work"}, {6, "FTP"}});
    return t;
}

}  // namespace pim
