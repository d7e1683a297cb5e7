// The record card's look-ups.
#include "search/DtInqiryLookups.h"

#include "addressbook/DtInqiry.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "platform/ModalRun.h"
#include "platform/TableEngine.h"
#include "search/ConAdrsDicClass.h"
#include "search/DicSch.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>

// Carries text from the record card into a search and the answer back onto the card. The button
// handler picks the text, and OpenDicSearch runs the dialog, merges the answer into a copy of the
// card's values through ApplyDicResult, then writes the copy back and on to the record. An answer
// from the address book leaves that path early, because the card then moves to another record. The
// municipality code look-up needs no dialog and touches only the two code fields. Registration
// ties these functions to the card's services.
bool StartsWithText(const QString& text, const QString& start)
{
    return !text.trimmed().isEmpty() && text.startsWith(start, Qt::CaseSensitive);
}

void ApplyDicResult(TCardValues& v, const TDicResultRec& r, int kind, bool rowChosen)
{
    // With no row chosen the answer only fills what the card does not hold yet.
    const auto take = [rowChosen](QString& item, const QString& answer) {
        // A chosen row overwrites the item even with a blank answer; without one, only a blank
        // item is filled.
        if (rowChosen || item.trimmed().isEmpty())
            item = answer;
    };
    // Postal and address answers carry no telephone, name or category: those items stay as they are.
    if (kind == 0 || kind == TDicSearch::rkDirectory) {
        const QString tel = ToWide(r.Tel).trimmed();
        // PhoneKind 1 goes to Fax alone, 2 to both Tel and Fax, and other values to Tel alone.
        if (r.PhoneKind != 1)
            take(v.Tel, tel);
        if (r.PhoneKind == 1 || r.PhoneKind == 2)
            take(v.Fax, tel);
        // A flag has no blank state that take could test, so it changes only with a chosen row.
        if (rowChosen)
            v.MainNumber = r.PhoneKind == 3;
        take(v.PubDate, FormatPubDate(ToWide(r.FirstListing).trimmed()));
    }
    take(v.Pos, ToWide(r.PostalCode));
    const QString present = v.Tdfkn + v.Adrs1 + v.Adrs2 + v.Adrs3;
    const QString answer = ToWide(r.Prefecture + r.Address1 + r.Address2 + r.Address3);
    // An address that already begins with the answer is kept, so typed house numbers survive:
    // "東京都千代田区丸の内1-2" stays when the answer is "東京都千代田区丸の内". An empty answer also counts as a
    // beginning, so it cannot wipe a filled address. The four parts are compared joined, because
    // the card may split them at other places than the answer does.
    if (!StartsWithText(present, answer) && (rowChosen || present.trimmed().isEmpty())) {
        v.Tdfkn = ToWide(r.Prefecture);
        v.Adrs1 = ToWide(r.Address1);
        v.Adrs2 = ToWide(r.Address2);
        v.Adrs3 = ToWide(r.Address3);
    }
    const QString kana = ToWide(r.AddressKana);
    if (!StartsWithText(v.AdrsKana, kana))
        take(v.AdrsKana, kana);
    take(v.JisCode, ToWide(r.JisCode));
    take(v.KajoCode, ToWide(r.BlockCode));
    // Zero in both values means the card has no position yet. The two are replaced together, so a
    // position never mixes two sources.
    if (rowChosen || (v.Latitude == 0 && v.Longitude == 0)) {
        v.Latitude = r.Latitude;
        v.Longitude = r.Longitude;
    }
    if (kind == TDicSearch::rkDirectory) {
        // The name goes to the personal or the corporate pair according to IsPerson; the other
        // pair keeps what it held.
        v.Priv = r.IsPerson != 0;
        if (v.Priv) {
            v.NameKanji = ToWide(r.Name);
            v.NameKana = ToWide(r.NameKana);
        } else {
            v.CorpKanji = ToWide(r.Name);
            v.CorpKana = ToWide(r.NameKana);
        }
        v.CodeMain = r.CodeMain;
        v.CodeSub = r.CodeSub;
    }
}

void bbtnDicSchClick(TDataInquiry& card, int tag)
{
    QLineEdit* source = card.edtPos;
    QString text;
    if (tag == 0) {
        source = card.edtTel;
        // The first filled number in this order is searched. When all four are empty, source stays
        // on edtTel and the dialog gets an empty text.
        for (QLineEdit* e : {card.edtTel, card.edtFax, card.edtPortable1, card.edtPortable2})
            if (!e->text().isEmpty()) {
                source = e;
                break;
            }
        text = source->text();
    } else if (tag == 1) {
        text = card.edtPos->text();
    } else {
        source = card.edtTdfkn;
        text = card.edtTdfkn->text() + card.edtAdrs1->text() + card.edtAdrs2->text() + card.edtAdrs3->text();
    }
    OpenDicSearch(card, tag, text, false);
    // The dialog has closed by now and may have changed the edit, so the length is read here and
    // not taken from the text that was searched.
    source->setCursorPosition(int(source->text().size()));
    source->setFocus();
}

void OpenDicSearch(TDataInquiry& card, int kind, const QString& text, bool keepAreaCode)
{
    // Errors from building the dialog, searching or storing end in a message box here, since
    // exceptions must not travel up through Qt's event handling.
    try {
        TDicSearch dialog(&card);
        CenterForm(&dialog, &card);
        dialog.SetOwnerWindow(&card);
        dialog.SetListHelpContext(35);
        dialog.Configure(TDicSearch::dsTelWithDirectory | TDicSearch::dsPostal | TDicSearch::dsAddress, true,
                         keepAreaCode);
        Table& table = card.DataModule().AdrsTable();
        dialog.SetAddressBook(table.active() ? &table : nullptr);
        const int start = dialog.StartSearch(kind, text);
        // 0 means the user must decide in the dialog, 1 means the answer is settled without
        // showing it, and other values end the look-up with the card unchanged.
        if (start == 0) {
            if (ExecModal(dialog) != QDialog::Accepted)
                return;
        } else if (start != 1) {
            return;
        }
        if (dialog.ResultKind == TDicSearch::rkAddressBook) {
            // Another row replaces the card's: its typed input is dealt with first, as by the arrows.
            card.ShowFoundRecord(dialog.GetChosenRecNo());
            return;
        }
        // The copy starts from what the form shows now, so items the answer leaves alone go back
        // unchanged.
        TCardValues values = card.FormValues();
        ApplyDicResult(values, dialog.GetResult(), dialog.ResultKind, dialog.RowChosen());
        card.SetFormValues(values);
        card.FormToRecord(MainSettings.OutOfTarget);
    } catch (const EDictionaryError& e) {
        MessageBoxPos(&card, e.Message(), ProductTitle, MsgSeam::MbIconStop);
    } catch (const std::exception& e) {
        MessageBoxPos(&card, QString::fromUtf8(e.what()), ProductTitle, MsgSeam::MbIconStop);
    }
}

void bbtnGetJisCodeClick(TDataInquiry& card)
{
    const QString address = card.edtTdfkn->text().trimmed() + card.edtAdrs1->text().trimmed() +
                            card.edtAdrs2->text().trimmed() + card.edtAdrs3->text().trimmed();
    // With no address there is nothing to convert, and codes of an earlier address must not stay
    // behind.
    if (address.isEmpty()) {
        card.edtJisCode->clear();
        card.lblKajoCode->clear();
        return;
    }
    try {
        TContinualAdrsSearch converter(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        // An answer other than 0 leaves both codes as they were.
        if (converter.Search(ToAnsi(address)) == 0) {
            const TAdrsConvResultRec& r = converter.GetResult(false);
            card.edtJisCode->setText(ToWide(FieldText(r.JisCode)));
            card.lblKajoCode->setText(ToWide(FieldText(r.BlockCode)));
        }
    } catch (const EDictionaryError& e) {
        MessageBoxPos(&card, e.Message(), ProductTitle, MsgSeam::MbIconStop);
    }
}

void RegisterCardLookups()
{
    RegisterCardService(TCardService::TelLookup, [](TDataInquiry& card, int argument) {
        // Argument 1 starts an empty telephone search with the area code box; other arguments
        // search for a number on the card.
        if (argument == 1)
            OpenDicSearch(card, 0, QString(), true);
        else
            bbtnDicSchClick(card, 0);
    });
    RegisterCardService(TCardService::PosLookup, [](TDataInquiry& card, int) { bbtnDicSchClick(card, 1); });
    RegisterCardService(TCardService::AdrsLookup, [](TDataInquiry& card, int) { bbtnDicSchClick(card, 2); });
    RegisterCardService(TCardService::JisCodeLookup,
                        [](TDataInquiry& card, int) { bbtnGetJisCodeClick(card); });
}
