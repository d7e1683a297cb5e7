// What one printed face must show, by whose it is, for reading a print's words back: a firm addressed with
// 御中 alone has the company line that carries it as its addressee.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>
#include <vector>

namespace FaceWords {

// The recipient's address, company lines and addressee, the sender's texts (on a reply face, the sender's are
// its addressee's), and the postal codes, which are nobody's text: a digit of one is not taken for a digit of
// an address or a contact.
struct Texts
{
    qint32 key = 0;
    QStringList address, company, addressee, sender, postal;
    QString careOf;
    // The recipient's address fields as stored, blanks and all (the prefecture with the first line).
    QStringList addressFields;
    // How many of the sender's texts, from the first, are its block: company, department, title, name and
    // address; the rest are its joint names and contacts.
    int senderBlock = 0;
};

// A firm addressed with 御中 alone: the company line that carries it is the addressee, whose lead over the
// address and the other company line a print keeps.
inline void FirmAddressee(Texts& t)
{
    if (t.addressee != QStringList{QStringLiteral("御中")})
        return;
    t.company.removeAll(QString());
    if (!t.company.isEmpty())
        t.addressee.prepend(t.company.takeLast());
}

// The widest gap that parts boxes into groups standing apart: boxes within reach of each other are joined,
// the first box's group is the block and every box outside it is parted from it by its nearest gap; 0
// where all stand together. Gaps and reach in the boxes' unit.
inline double PartedBy(const std::vector<QRectF>& boxes, double reach)
{
    const auto gap = [](const QRectF& a, const QRectF& b) {
        const double dx = qMax(0.0, qMax(a.left() - b.right(), b.left() - a.right()));
        const double dy = qMax(0.0, qMax(a.top() - b.bottom(), b.top() - a.bottom()));
        return std::hypot(dx, dy);
    };
    if (boxes.size() < 2)
        return 0;
    std::vector<bool> joined(boxes.size(), false);
    joined[0] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = 0; j < boxes.size() && !joined[i]; ++j)
                if (joined[j] && gap(boxes[i], boxes[j]) <= reach)
                    joined[i] = grew = true;
    }
    double parted = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (joined[i])
            continue;
        double nearest = std::numeric_limits<double>::max();
        for (size_t j = 0; j < boxes.size(); ++j)
            if (joined[j])
                nearest = qMin(nearest, gap(boxes[i], boxes[j]));
        parted = qMax(parted, nearest);
    }
    return parted;
}

} // namespace FaceWords
