#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvora::alarms {

/// The form posted to the push service and the reading of its reply.
class PushRequest {
public:
    struct Fields {
        QString device;
        QString title;
        QString message;
        QString key;
        QString icon;
    };

    // Letters and digits stay, a blank becomes "+", every other byte "%XX" (upper case).
    static QByteArray valueEncode(const QString &value);
    // Letters, digits and @!$'()*-._ stay, a blank becomes "+", every other byte "%xx"
    // (lower case).
    static QString textEncode(const QString &text);
    // d, t, m, k, i in that order, each "name=value&"; title and message are text encoded
    // before the value encoding, so they travel encoded twice.
    static QByteArray body(const Fields &fields);

    // The reply without its first and last character, split at commas and line breaks
    // outside single or double quotes; quotes stay, empty parts are dropped.
    static QStringList splitReply(const QString &reply);
    // The remaining-notifications text made from the third part.
    static QString remainingText(const QString &remainingField);
};

} // namespace kelvora::alarms
