#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kelvora::alarms {

/// One plain-text e-mail: envelope addresses and the MIME text handed to the mail host.
struct MailMessage {
    QString from;           // address only
    QStringList recipients; // one envelope address per entry
    QStringList toItems;    // the To list as written (names and comments kept)
    QString subject;
    QString body; // lines separated by "\n"

    // Splits a comma-separated address list; commas inside quotes, comments and angle
    // brackets do not split. Gives the bare addresses and the items as written.
    static void parseAddressList(const QString &list, QStringList &addresses, QStringList &items);
    // The bare address of one item: the part in <...>, else the item without comments.
    static QString bareAddress(const QString &item);

    // The message as sent: headers, a blank line and the body, CRLF line ends.
    QByteArray mimeText(const QDateTime &date) const;
};

} // namespace kelvora::alarms
