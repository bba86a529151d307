/*
 * Builds one plain-text e-mail. parseAddressList splits the To setting into items and bare
 * addresses, keeping the two lists parallel, and bareAddress pulls the address out of each item.
 * mimeText then writes the headers, encodes non-ASCII header text and body, and ends every line
 * with CRLF.
 */
#include "alarms/MailMessage.h"

#include <QLocale>
#include <QUuid>

namespace kelvora::alarms {

namespace {

// Tab is the only control character let through. Newlines and DEL (127) count as non-ASCII, which
// is why mimeText strips CR and LF before testing the body.
bool isAscii(const QString &s) {
    for (QChar c : s)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != u'\t'))
            return false;
    return true;
}

// A header text with non-ASCII characters becomes an RFC 2047 encoded word.
QByteArray headerText(const QString &s) {
    if (isAscii(s))
        return s.toLatin1();
    // The whole UTF-8 text becomes a single base64 encoded word.
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

QByteArray wrapped(const QByteArray &base64) {
    QByteArray out;
    // Base64 lines in MIME stay within 76 characters, each ended by CRLF.
    for (qsizetype i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
}

} // namespace

void MailMessage::parseAddressList(const QString &list, QStringList &addresses,
                                   QStringList &items) {
    QString current;
    bool quoted = false;
    int comment = 0;
    bool angle = false;
    // Items whose bare address is empty, as from a doubled or trailing comma, are dropped, so
    // addresses and items keep the same length and indexes.
    auto flush = [&] {
        const QString item = current.trimmed();
        current.clear();
        const QString address = bareAddress(item);
        if (address.isEmpty())
            return;
        items << item;
        addresses << address;
    };
    for (int i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        // Inside quotes every character is kept and a backslash carries the next one along; only a
        // closing quote ends the string, so commas and parentheses there do not count.
        if (quoted) {
            current += c;
            if (c == u'\\' && i + 1 < list.size())
                current += list[++i];
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'(')
            ++comment;
        else if (c == u')' && comment > 0)
            --comment;
        else if (c == u'<' && comment == 0)
            angle = true;
        else if (c == u'>' && comment == 0)
            angle = false;
        else if (c == u',' && comment == 0 && !angle) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
}

QString MailMessage::bareAddress(const QString &item) {
    // The last bracket pair wins, so Ops <a@x> gives a@x.
    const qsizetype open = item.lastIndexOf(u'<');
    const qsizetype close = item.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        return item.mid(open + 1, close - open - 1).trimmed();
    QString out;
    int comment = 0;
    bool quoted = false;
    // Without brackets, comments are dropped and quote marks removed while quoted text stays, so
    // a@x (night) gives a@x.
    for (QChar c : item) {
        if (c == u'"' && comment == 0)
            quoted = !quoted;
        else if (c == u'(' && !quoted)
            ++comment;
        else if (c == u')' && !quoted && comment > 0)
            --comment;
        else if (comment == 0)
            out += c;
    }
    return out.trimmed();
}

QByteArray MailMessage::mimeText(const QDateTime &date) const {
    // The C locale keeps day and month names in English, as the Date header needs.
    const QLocale c = QLocale::c();
    QByteArray m;
    m += "Date: " + c.toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1();
    // The zone as +hhmm / -hhmm (a QChar sign: arg() of a bare char16_t prints its code).
    const int offset = date.offsetFromUtc() / 60;
    // Example: an offset of -19800 seconds is -330 minutes, written -0530 (330/60 = 5, 330%60 =
    // 30).
    m += (offset < 0 ? '-' : '+') +
         QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0') +
         QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0') + "\r\n";
    m += "From: " + from.toUtf8() + "\r\n";
    QStringList to;
    for (int i = 0; i < toItems.size(); ++i)
        to << (isAscii(toItems[i]) ? toItems[i] : recipients.value(i));
    m += "To: " + to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    m += "Subject: " + headerText(subject) + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() +
         "@kelvora>\r\n";
    m += "MIME-Version: 1.0\r\n";
    QByteArray text = body.toUtf8();
    // CRLF is folded to LF first, so the second replace does not turn an existing CRLF into CR CR
    // LF.
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    if (isAscii(QString(body).remove(u'\n').remove(u'\r'))) {
        m += "Content-Type: text/plain; charset=us-ascii\r\n";
        m += "Content-Transfer-Encoding: 7bit\r\n\r\n";
        m += text + "\r\n";
    } else {
        m += "Content-Type: text/plain; charset=utf-8\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += wrapped(text.toBase64());
    }
    return m;
}

} // namespace kelvora::alarms
