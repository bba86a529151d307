/*
 * Builds the form body posted to the push service and reads the service's reply; every member is
 * static and no state is shared. body() packs five fields into "name=value&" pairs through
 * percentEncode, with title and message text-encoded before the value encoding. splitReply() cuts
 * a reply into parts, and remainingText() turns one part into the remaining-notifications line.
 */
#include "alarms/PushRequest.h"

#include <cstring>

namespace kelvora::alarms {

namespace {

bool isAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

QByteArray percentEncode(const QByteArray &bytes, const char *keep, bool upperHex) {
    static const char upper[] = "0123456789ABCDEF";
    static const char lower[] = "0123456789abcdef";
    const char *hex = upperHex ? upper : lower;
    QByteArray out;
    for (const char c : bytes) {
        // The '\0' test matters because strchr also finds the terminator of `keep`, so without it
        // a NUL byte would be copied through instead of becoming "%00".
        if (isAlnum(c) || (c != '\0' && std::strchr(keep, c))) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // The cast keeps bytes at or above 0x80 in 0..255, so both hex indexes stay within
            // 0..15; for example, "é" in UTF-8 (C3 A9) becomes "%C3%A9" or "%c3%a9".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

} // namespace

QByteArray PushRequest::valueEncode(const QString &value) {
    // With nothing to keep, even '-' and '.' become "%2D" and "%2E".
    return percentEncode(value.toUtf8(), "", true);
}

QString PushRequest::textEncode(const QString &text) {
    // The output is pure ASCII, so Latin-1 loses nothing; for example, "a b!" gives "a+b!", which
    // body() then turns into "a%2Bb%21".
    return QString::fromLatin1(percentEncode(text.toUtf8(), "@!$'()*-._", false));
}

QByteArray PushRequest::body(const Fields &fields) {
    const std::pair<const char *, QString> parts[] = {
        {"d", fields.device},
        {"t", textEncode(fields.title)},
        {"m", textEncode(fields.message)},
        {"k", fields.key},
        {"i", fields.icon},
    };
    QByteArray out;
    for (const auto &[name, value] : parts)
        out += QByteArray(name) + '=' + valueEncode(value) + '&';
    return out;
}

QStringList PushRequest::splitReply(const QString &reply) {
    // A reply shorter than two characters gives an empty list; "[a,b]" gives "a,b" and then ["a",
    // "b"].
    const QString inner = reply.size() >= 2 ? reply.mid(1, reply.size() - 2) : QString();
    QStringList parts;
    QString current;
    QChar quote;
    for (const QChar c : inner) {
        if (!quote.isNull()) {
            // Only the same kind of quote closes the part, so commas, line breaks and the other
            // quote inside are kept as text.
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u',' || c == u'\n' || c == u'\r') {
            // Runs of separators such as ",\r\n" add no empty parts.
            if (!current.isEmpty())
                parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        parts << current;
    return parts;
}

QString PushRequest::remainingText(const QString &remainingField) {
    QString text = remainingField;
    // Every double quote is removed before the search.
    text.remove(u'"');
    const qsizetype at = text.indexOf(QStringLiteral("available:"));
    if (at >= 0)
        text.replace(at, 10, QStringLiteral("Notifications remaining: "));
    return text;
}

} // namespace kelvora::alarms
