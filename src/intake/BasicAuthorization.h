#pragma once
#include <QByteArray>
#include <QString>

namespace kelvora::intake {

/// The credentials of a request's "Authorization" header, read strictly: the scheme name
/// "Basic" in any case, then exactly one token of padded base64 whose decoded bytes hold a
/// colon. Anything else is malformed and matches no credentials at all.
class BasicAuthorization {
public:
    enum class State { Absent, Valid, Malformed };

    BasicAuthorization() = default;
    // `header` is the field's value; null when the request has no such header.
    static BasicAuthorization parse(const char *header);
    static BasicAuthorization fromCredentials(const QByteArray &user, const QByteArray &password);

    State state() const { return m_state; }
    // Decoded bytes, split at the first colon; empty unless valid.
    const QByteArray &user() const { return m_user; }
    const QByteArray &password() const { return m_password; }

    // Whether the request carries exactly `user` and `password` (compared as UTF-8 bytes, in
    // a time that does not depend on where they differ). A request without the header carries
    // empty credentials; a malformed header matches nothing.
    bool matches(const QString &user, const QString &password) const;

private:
    State m_state = State::Absent;
    QByteArray m_user;
    QByteArray m_password;
};

} // namespace kelvora::intake
