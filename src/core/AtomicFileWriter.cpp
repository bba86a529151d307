/*
 * Wraps QSaveFile so a file is written piece by piece into a temporary file and replaces the
 * target only at commit. open must be called before write. The first failure is kept in m_error,
 * and every later write and commit then returns false.
 */
#include "core/AtomicFileWriter.h"

namespace kelvora::core {

AtomicFileWriter::AtomicFileWriter(const QString &path) : m_file(path) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (!m_committed && m_file.isOpen())
        m_file.cancelWriting();
}

bool AtomicFileWriter::open() {
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = m_file.errorString();
        m_failed = true;
    }
    return !m_failed;
}

bool AtomicFileWriter::write(std::string_view bytes) {
    if (m_failed)
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    // A short write counts as a failure, and the temporary file is dropped at once.
    if (m_file.write(bytes.data(), size) != size) {
        m_error = m_file.errorString();
        m_failed = true;
        m_file.cancelWriting();
    }
    return !m_failed;
}

bool AtomicFileWriter::commit() {
    if (m_failed)
        return false;
    if (!m_file.flush() || !m_file.commit()) {
        m_error = m_file.errorString();
        m_failed = true;
        return false;
    }
    m_committed = true;
    return true;
}

} // namespace kelvora::core
