// What one printed face must show, by whose it is, for reading a print's words back: a firm addressed with
// 御中 alone has the company line that carries it as its addressee.
#pragma once

#include <QString>
#include <QStringList>

namespace FaceWords {

// The recipient's address, company lines and addressee, the sender's texts (on a reply face, the sender's are
// its addressee's), and the postal codes, which are nobody's text: a digit of one is not taken for a digit of
// an address or a contact.
struct Texts
{
    qint32 key = 0;
    QStringList address, company, addressee, sender, postal;
    QString careOf;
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

} // namespace FaceWords
