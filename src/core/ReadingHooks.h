#pragma once

namespace kelvora::core {

// The calls along the road of one reading, between subsystems that must not know each other.
// All are called with ReadingLock held.

/// Plots, records and checks one accepted reading (LatestReading is filled). Throws
/// std::exception on failure; its what() becomes the body of a 500 reply.
class ReadingProcessor {
public:
    virtual ~ReadingProcessor() = default;
    virtual void PlotAndSave() = 0;
};

/// Told of every accepted data request: restarts the lost-signal watchdog and clears the
/// signal-loss state.
class SignalWatch {
public:
    virtual ~SignalWatch() = default;
    virtual void readingArrived() = 0;
};

/// Evaluates the alarms for the reading just plotted.
class AlarmEvaluator {
public:
    virtual ~AlarmEvaluator() = default;
    virtual void evaluateAlarms() = 0;
};

} // namespace kelvora::core
