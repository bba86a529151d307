#pragma once
#include "intake/BasicAuthorization.h"

#include <QString>

#include <utility>
#include <vector>

namespace kelvora::intake {

/// What the request handler uses of one HTTP request; filled by the server adapter (or a test).
struct HttpRequest {
    QString method;   // upper case: GET, POST, HEAD
    QString document; // the URL's path, percent-decoded, without the query
    // Query pairs in the order they came, percent-decoded with "+" as a blank.
    std::vector<std::pair<QString, QString>> parameters;
    BasicAuthorization authorization; // the "Authorization" header, read strictly

    // The value of the first parameter whose name matches `name` without case; empty if none.
    QString parameter(const QString &name) const {
        for (const auto &[key, value] : parameters) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

} // namespace kelvora::intake
