#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvora::tools {

/// Plays the Sender's side of the USB serial cable on a pseudo-terminal: Kelvora opens
/// slavePath() as its serial port. The Sender announces itself with a handshake when it boots
/// and waits for "OK"; it stores a configuration record (seven fields separated by SOH, ended
/// by STX) and echoes what it stored between "START" and "END". Faults can be asked for.
/// A pseudo-terminal has no modem lines, so a reset is requested by calling boot() (the
/// Sender's own RESET button).
class SerialSender {
public:
    enum class EchoFault {
        None,         // echo what was stored
        WrongField,   // the field `faultField` is altered
        MissingField, // the field `faultField` is left out
        ExtraField,   // an eighth field is added
        Silent,       // no echo
        Unplug,       // the cable goes away instead of an echo
    };

    SerialSender(); // throws std::runtime_error when no pseudo-terminal can be opened
    ~SerialSender();
    SerialSender(const SerialSender &) = delete;
    SerialSender &operator=(const SerialSender &) = delete;

    const std::string &slavePath() const { return m_slavePath; }

    void setEchoFault(EchoFault fault, int field = 0);
    // The echo is written in pieces of this many bytes (0: in one piece).
    void setChunkSize(std::size_t bytes);
    // Bytes written before every message (line noise, boot chatter).
    void setNoise(std::string noise);

    // The Sender boots: "STARTtest" + text + "ENDtest".
    void boot(const std::string &text = "Check");
    void writeRaw(const std::string &bytes);
    // The cable is pulled: the master side closes and Kelvora's port fails.
    void unplug();

    // Waits until `count` "OK" answers (or records) have arrived; false on timeout.
    bool waitForOk(int count, int timeoutMs);
    bool waitForRecord(int count, int timeoutMs);
    int okCount() const;
    std::vector<std::string> lastRecord() const; // the fields of the last record
    std::string lastRecordBytes() const;         // the raw bytes, STX included

private:
    void run();
    void handle(std::string &buffer);
    void sendEcho(const std::vector<std::string> &fields);
    void writeAll(const std::string &bytes);

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    EchoFault m_fault = EchoFault::None;
    int m_faultField = 0;
    std::size_t m_chunk = 0;
    std::string m_noise;
    int m_okCount = 0;
    int m_recordCount = 0;
    std::vector<std::string> m_lastRecord;
    std::string m_lastRecordBytes;
};

} // namespace kelvora::tools
