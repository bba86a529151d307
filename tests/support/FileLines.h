#pragma once
// The non-empty lines of a text file (none when it cannot be read).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

inline QList<QByteArray> fileLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}
