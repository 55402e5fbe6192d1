#pragma once

#include "packages/pagewright/types/pdf_enums.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <vector>

class CancelHook;
class DataSink;
class DataSource;
class HeldChannel;
class Lane;
class LaneHost;

struct RouterResult
{
    QByteArray bytes;
    // Source index to the resource id of the channel its lane now holds.
    QMap<int, qint64> resourceIds;
};

// Runs encoded requests on lanes started on demand: a request on a handle
// goes to the lane that created it (with the engine's own id put back), any
// other to the least loaded lane.
class Router final : public std::enable_shared_from_this<Router>
{
public:
    static std::shared_ptr<Router> create(std::shared_ptr<LaneHost> host, int maxLanes);
    Router(std::shared_ptr<LaneHost> host, int maxLanes);
    ~Router();
    Router(const Router &) = delete;
    Router &operator=(const Router &) = delete;

    QCoro::Task<PdfIoMode> ensureInitialized();
    // Raises PdfEngineError "unknown handle" for a handle id that has no pin.
    QCoro::Task<RouterResult> execute(QByteArray request, std::shared_ptr<CancelHook> hook,
                                      QList<std::shared_ptr<DataSource>> sources,
                                      QList<std::shared_ptr<DataSink>> sinks = {}, QSet<int> keepSources = {});
    void releaseSource(qint64 resourceId);
    void dispose();

    bool isDisposed() const { return m_disposed; }
    int laneCount() const { return int(m_slots.size()); }
    // Jobs in flight per lane, in start order.
    QList<int> inFlight() const;

private:
    struct Slot
    {
        std::unique_ptr<Lane> lane;
        int inFlight = 0;
    };
    struct Pin
    {
        std::shared_ptr<Slot> slot;
        qint32 engineHandle = 0;
    };
    struct Held
    {
        std::shared_ptr<Slot> slot;
        std::shared_ptr<HeldChannel> channel;
    };

    std::shared_ptr<Slot> place();

    std::shared_ptr<LaneHost> m_host;
    int m_maxLanes;
    std::vector<std::shared_ptr<Slot>> m_slots;
    std::map<qint32, Pin> m_pins;
    std::map<qint64, Held> m_held;
    qint64 m_nextJobId = 1;
    qint32 m_nextHandleId = 1;
    qint64 m_nextResourceId = 1;
    bool m_disposed = false;
};
