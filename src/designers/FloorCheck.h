// The print wizard's weighing of a print's records for a text below its readable size, a few records at a
// time, so that a large book is weighed whole while the wizard stays responsive.
#pragma once

#include "layoutobjects/LayoutPrintDialog.h"

#include <memory>
#include <vector>

class TLayoutDocument;
class TPrintClient;

// Merges each record as the print loop does and weighs the texts of its face: 2 mm for the recipient's, 1.5 mm
// for the sender's and the additional items. A face printed as shown is weighed once.
class TFloorCheck : public TCrowdCheck
{
public:
    TFloorCheck(TLayoutDocument& document, TDataList recNos);
    ~TFloorCheck() override;
    // Between steps the document shows its own record again, so the paper behind the wizard may repaint.
    bool Step(std::chrono::milliseconds budget) override;
    bool Finished() const override { return m_found || m_done >= Total(); }
    bool Found() const override { return m_found; }
    size_t Done() const override { return m_done; }
    size_t Total() const override { return m_merge ? m_recNos.size() : 1; }

private:
    TLayoutDocument& m_document;
    std::unique_ptr<TPrintClient> m_client;
    bool m_merge;
    TDataList m_recNos;
    size_t m_done = 0;
    bool m_found = false;
};

// Whether any of the records (the face as shown when the document does not merge them) prints a text below
// its readable size; weighed whole at once.
bool PrintsBelowFloor(TLayoutDocument& document, const std::vector<qint32>& recNos);
