#pragma once
#include <cstddef>

namespace kelvora::intake {

/// Limits that keep idle, slow or greedy clients from starving the Sender, and the server's
/// threads. The Sender needs one connection for a few milliseconds per sample interval and
/// gives up after its connection timeout (5 s by default).
struct ServerLimits {
    // Total connections; beyond it new ones are closed at once. Far above what browsers on a
    // home network open, so a few hundred stuck connections still leave room for the Sender.
    unsigned connectionLimit = 512;
    // Connections from one address: a browser opens about six, so one misbehaving host cannot
    // take more than a small share of the total.
    unsigned perAddressLimit = 32;
    // Once fewer than this many slots are free, only an address that holds fewer than
    // `newcomerConnections` gets one. Enough hosts to fill the table can then never fill the
    // last slots, and the Sender (one connection at a time) always finds one.
    unsigned reservedSlots = 64;
    unsigned newcomerConnections = 4;
    // From the accept to the end of the request headers, whatever trickles in meanwhile. A
    // client on the local network sends them in one packet; 3 s still allow two lost packets
    // (TCP resends after 1 s, then 2 s) and stay under the Sender's 5 s timeout, so a slot
    // held by a trickling client frees up before the Sender would give up.
    unsigned requestDeadlineMs = 3000;
    // From the end of the headers to the end of the reply: the largest file served (the chart
    // page's script library, under 1 MB) takes a few seconds on the slowest WiFi.
    unsigned replyDeadlineMs = 60000;
    // Seconds without any traffic after which a connection is dropped.
    unsigned timeoutSeconds = 15;
    // Bytes per connection for the request line, headers and reply headers.
    std::size_t connectionMemory = 32 * 1024;
    // Threads that wait in epoll and serve every connection (reading requests and headers,
    // file requests, sending replies): they never wait for the disk, so one per core of a
    // small machine keeps them all busy.
    unsigned eventThreads = 2;
    // Threads for data requests, which wait for ReadingLock and the flush to disk. Readings
    // take turns under the lock anyway; a few threads let a request for another id, or one
    // refused, be answered while a reading waits.
    unsigned handlerThreads = 4;
    // Stack of each event thread: 512 KiB is ample for parsing and file requests.
    std::size_t threadStackBytes = 512 * 1024;
};

} // namespace kelvora::intake
