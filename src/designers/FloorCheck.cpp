// The print wizard's weighing of a print's records for a text below its readable size.
#include "designers/FloorCheck.h"

#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"

#include <QElapsedTimer>

TFloorCheck::TFloorCheck(TLayoutDocument& document, TDataList recNos)
    : m_document(document), m_client(MakePrintClient(document)), m_merge(m_client->MergesRecords()),
      m_recNos(std::move(recNos))
{
}

TFloorCheck::~TFloorCheck() = default;

bool TFloorCheck::Step(std::chrono::milliseconds budget)
{
    if (Finished())
        return true;
    QElapsedTimer timer;
    timer.start();
    do {
        const size_t index = m_done++;
        if (!m_merge)
            m_client->ArrangeShown();
        else if (!m_client->MergeRecord(m_recNos[index]))
            continue; // gone since it was chosen: the print leaves it out too
        m_found = !FramesBelowFloor(m_document).empty();
    } while (!Finished() && timer.elapsed() < budget.count());
    m_client->EndArrangement();
    if (m_merge)
        m_client->RestoreMerge();
    return Finished();
}

bool PrintsBelowFloor(TLayoutDocument& document, const std::vector<qint32>& recNos)
{
    TFloorCheck check(document, recNos);
    while (!check.Step(std::chrono::hours(1))) {
    }
    return check.Found();
}
