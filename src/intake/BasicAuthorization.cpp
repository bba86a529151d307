#include "intake/BasicAuthorization.h"

namespace kelvora::intake {

namespace {

bool isBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Padded base64 with no blanks, no line breaks and no other alphabet: the only form a
// client writes.
bool isStrictBase64(const QByteArray &text) {
    if (text.isEmpty() || text.size() % 4 != 0)
        return false;
    qsizetype padding = 0;
    if (text.endsWith("=="))
        padding = 2;
    else if (text.endsWith('='))
        padding = 1;
    for (qsizetype i = 0; i < text.size() - padding; ++i)
        if (!isBase64Char(text[i]))
            return false;
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Equal bytes, compared without an early exit so that the time taken tells nothing about
// how much of a guess was right. The lengths are compared last, with the same cost.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    const qsizetype n = std::max(a.size(), b.size());
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

} // namespace

BasicAuthorization BasicAuthorization::parse(const char *header) {
    BasicAuthorization result;
    if (!header)
        return result;
    result.m_state = State::Malformed;
    QByteArray value(header);
    // Blanks around the field value are not part of it.
    qsizetype begin = 0, end = value.size();
    while (begin < end && isBlank(value[begin]))
        ++begin;
    while (end > begin && isBlank(value[end - 1]))
        --end;
    value = value.mid(begin, end - begin);
    const qsizetype space = value.indexOf(' ');
    if (space < 0 || value.left(space).compare("Basic", Qt::CaseInsensitive) != 0)
        return result;
    qsizetype token = space;
    while (token < value.size() && value[token] == ' ')
        ++token;
    const QByteArray encoded = value.mid(token);
    if (!isStrictBase64(encoded))
        return result;
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return result;
    const qsizetype colon = decoded.decoded.indexOf(':');
    if (colon < 0)
        return result;
    return fromCredentials(decoded.decoded.left(colon), decoded.decoded.mid(colon + 1));
}

BasicAuthorization BasicAuthorization::fromCredentials(const QByteArray &user,
                                                       const QByteArray &password) {
    BasicAuthorization result;
    result.m_state = State::Valid;
    result.m_user = user;
    result.m_password = password;
    return result;
}

bool BasicAuthorization::matches(const QString &user, const QString &password) const {
    if (m_state == State::Malformed)
        return false;
    // Both compared in full, whatever the first gives.
    const bool userOk = sameBytes(m_user, user.toUtf8());
    const bool passwordOk = sameBytes(m_password, password.toUtf8());
    return userOk && passwordOk;
}

} // namespace kelvora::intake
