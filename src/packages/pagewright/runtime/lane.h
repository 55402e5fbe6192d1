#pragma once

#include "core/async/async_result.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>

#include <memory>

class DataSink;
class DataSource;

// A source channel that a lane keeps for the engine after the job that
// opened it; only its lane knows what is inside.
class HeldChannel
{
public:
    virtual ~HeldChannel() = default;
};

struct LaneJob
{
    qint64 jobId = 0;
    QByteArray request;
    QList<std::shared_ptr<DataSource>> sources;
    QList<std::shared_ptr<DataSink>> sinks;
    QSet<int> keepSources;
};

struct LaneSubmitResult
{
    QByteArray reply;
    QMap<int, std::shared_ptr<HeldChannel>> held;
};

// One worker of the engine.
class Lane
{
public:
    virtual ~Lane() = default;

    // Settles with the job's reply; with the cancelled reply once killed.
    virtual AsyncResult<LaneSubmitResult> submit(LaneJob job) = 0;
    virtual void cancelJob(qint64 jobId) = 0;
    virtual void kill() = 0;
    virtual void releaseHeld(const std::shared_ptr<HeldChannel> &channel) = 0;
};

class LaneHost
{
public:
    virtual ~LaneHost() = default;

    virtual std::unique_ptr<Lane> spawn() = 0;
};
