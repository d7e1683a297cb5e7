// The record card's map, route, QR code, web search, URL entry, browser and mail buttons.
#include "links/LinkServices.h"

#include "addressbook/CardServices.h"
#include "addressbook/DtInqiry.h"
#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "links/AddExtURL.h"
#include "links/ExpertRoute.h"
#include "links/MapAdaptors.h"
#include "links/MapSearch.h"
#include "links/NorikaeRoute.h"
#include "links/QRCodeMap.h"
#include "links/WebSearch.h"
#include "maintenance/VerInfo.h"
#include "platform/ModalRun.h"

#include <QApplication>
#include <QLineEdit>

#include <memory>

void ShowQRCodeMap(TDataInquiry& card)
{
    // The hourglass while the dialog is made; the dialog itself shows the normal cursor.
    std::unique_ptr<TQRCodeMap> dialog;
    {
        TBusyCursor busy;
        dialog = std::make_unique<TQRCodeMap>(&card);
        CenterForm(dialog.get(), &card);
        // The four fields are joined without separator and untrimmed, unlike in ShowCardMap, which
        // trims each part before joining.
        dialog->SetAddress(card.edtTdfkn->text() + card.edtAdrs1->text() + card.edtAdrs2->text() +
                           card.edtAdrs3->text());
    }
    ExecModal(*dialog);
}

void ShowWebSearch(TDataInquiry& card)
{
    std::unique_ptr<TWebSearch> dialog;
    {
        TBusyCursor busy;
        dialog = std::make_unique<TWebSearch>(&card);
        CenterForm(dialog.get(), &card);
        // The search word must be in place before ExecModal, which returns only after the dialog
        // has closed.
        dialog->SetWord(card.WebSearchWord());
    }
    ExecModal(*dialog);
}

void ShowAddExtURL(TDataInquiry& card)
{
    // The dialog lives on the stack with the card as its Qt parent. It is destroyed at return,
    // which takes it off the card's child list, so the card does not delete it a second time.
    TAddExtURL dialog(&card);
    CenterForm(&dialog, &card);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    const QString url = dialog.GetURL();
    // An accepted but empty URL is dropped, so OK on a blank entry leaves the card as it was, just
    // like cancelling.
    if (!url.isEmpty())
        card.AddExtLink(url);
}

namespace {

// The help context of the windows the card's map and route buttons open.
constexpr int MapHelpContext = 61;
constexpr int RouteHelpContext = 62;

void ShowCardInfo(TDataInquiry& card, const QString& text)
{
    MessageBoxPos(&card, text, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
}

void FocusAtEnd(QLineEdit* edit)
{
    // A field that counts as empty may still hold blanks, because the callers test the trimmed
    // text. The caret goes behind them.
    edit->setCursorPosition(int(edit->text().size()));
    edit->setFocus();
}

} // namespace

void ShowCardMap(TDataInquiry& card)
{
    // The dispatch shows the hourglass while it works.
    const int soft = MainSettings.Map;
    // Without a loaded record this starts true and no question is asked. With one it becomes true
    // only by a Yes, and only for the four programs tested below. For a loaded record with
    // msMapFanNet, for example, it stays false and the position in params is dropped at the end.
    bool takeOver = !card.LoadedRecord();
    if (card.LoadedRecord() &&
        (soft == msAtlasMate || soft == msProAtlas || soft == msProAtlasW || soft == msMapFan))
        takeOver =
            MessageBoxPos(&card, QStringLiteral("地図で指定した座標の緯度経度を保存してもよろしいですか？  "),
                          ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) == MsgSeam::IdYes;

    // This block works both ways: it carries the card's position, phone number and address into
    // the dispatch, and its Latitude and Longitude are read again afterwards as the position to
    // take over.
    TMapSearchParams params;
    params.SearchKind = MainSettings.MapSearchKind;
    params.Latitude = quint32(card.Latitude());
    params.Longitude = quint32(card.Longitude());
    params.Tel = ToWide(KeepNumberChars(ToAnsi(card.edtTel->text()), KeepDigits));
    for (const QLineEdit* edit : {card.edtTdfkn, card.edtAdrs1, card.edtAdrs2, card.edtAdrs3})
        params.Address += edit->text().trimmed();

    // Only Shown goes on to the take-over. The other two results return first, so the card keeps
    // its position even after the user has answered Yes.
    switch (DispatchMap(soft, &card, ProgramFolder, MapHelpContext, params, TMapCaller::Card)) {
    case TMapDispatchResult::Missing:
        return;
    case TMapDispatchResult::NothingToSearch:
        ShowCardInfo(card, QStringLiteral("電話番号を入力してください  "));
        card.edtTel->setFocus();
        return;
    case TMapDispatchResult::Shown:
        break;
    }
    if (takeOver)
        card.TakeMapPosition(params.Latitude, params.Longitude);
}

void StartExpertRoute(TDataInquiry& card)
{
    // The station library counts in 1/256 second of arc.
    uint32_t latitude = 0, longitude = 0;
    // Both coordinates must be set. If either is 0, both stay 0, which SetPosition takes as no
    // position.
    if (card.Latitude() != 0 && card.Longitude() != 0) {
        // The card counts in milliseconds of arc, so the factor is 256/1000: 35 degrees is
        // 126,000,000 ms and becomes 32,256,000. The product before the division would be about
        // 3.2e10, too large for 32 bits, hence the detour through double.
        latitude = uint32_t(RoundHalfAway(double(quint32(card.Latitude())) * 256 / 1000));
        longitude = uint32_t(RoundHalfAway(double(quint32(card.Longitude())) * 256 / 1000));
    }
    TExpertMain window(&card, SystemWindowDirectory());
    {
        TBusyCursor busy;
        CenterForm(&window, &card);
        SetHelpContext(&window, RouteHelpContext);
        // Folders and position have to be set before ExecModal, because the window loads its
        // library and searches the nearest stations when it is shown.
        window.SetFolders(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        window.SetColors(Qt::blue, QApplication::palette().color(QPalette::WindowText));
        window.SetHelpContexts({RouteHelpContext, RouteHelpContext, RouteHelpContext, RouteHelpContext});
        window.SetPosition(latitude, longitude);
    }
    ExecModal(window);
}

void StartNorikaeRoute(TDataInquiry& card)
{
    TNorikaeMain window(&card);
    // The connection is made before any other setup. If it fails, the function ends without
    // showing the window.
    if (!window.ConnectRouteServer())
        return;
    {
        TBusyCursor busy;
        CenterForm(&window, &card);
        SetHelpContext(&window, RouteHelpContext);
        window.SetProgramFolder(ProgramFolder);
        window.SetHelpContexts({RouteHelpContext, RouteHelpContext, RouteHelpContext});
        // This front end gets the card's milliseconds of arc unchanged, without the rescaling that
        // StartExpertRoute does.
        window.SetPosition(quint32(card.Latitude()), quint32(card.Longitude()));
    }
    ExecModal(window);
}

void StartCardRoute(TDataInquiry& card)
{
    // Any value of Root other than 0 or 1 opens nothing and gives no message.
    if (MainSettings.Root == 0)
        StartExpertRoute(card);
    else if (MainSettings.Root == 1)
        StartNorikaeRoute(card);
}

QString UrlToOpen(const QString& url)
{
    // A URL that already has one of the two prefixes comes back unchanged, so applying the
    // function twice does no harm.
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
        return url;
    return QStringLiteral("http://") + url;
}

QString MailtoOf(const QString& address)
{
    return address.startsWith(QLatin1String("mailto:")) ? address : QStringLiteral("mailto:") + address;
}

void OpenCardURL(TDataInquiry& card)
{
    const QString url = card.edtURL->text().trimmed();
    if (url.isEmpty()) {
        ShowCardInfo(card, QStringLiteral("ホームページURLを入力してください  "));
        FocusAtEnd(card.edtURL);
        return;
    }
    OpenWebPage(UrlToOpen(url));
}

void OpenCardMail(TDataInquiry& card, int which)
{
    // Only 2 selects the second field; any other number falls back to the first.
    QLineEdit* edit = which == 2 ? card.edtEMail2 : card.edtEMail1;
    const QString address = edit->text().trimmed();
    if (address.isEmpty()) {
        ShowCardInfo(card, QStringLiteral("メールアドレスを入力してください  "));
        FocusAtEnd(edit);
        return;
    }
    EnsureMailtoProtocol();
    const int result = ShellOpen(MailtoOf(address), QString(), QString(), true);
    // Zero means the mail client was started. Any other result is shown as a number in the
    // message.
    if (result != 0)
        ShowCardInfo(card, QStringLiteral("メールソフトが起動できませんでした  \r\nResult = ") +
                               QString::number(result) + QStringLiteral("  "));
}

void RegisterLinkServices()
{
    RegisterMapAdaptors();
    // The lambda captures nothing. ProgramFolder is read each time the chooser runs, so a value
    // set after registration still counts.
    SetMapDefaultChooser([](int builtIn) { return ChooseDefaultMapSoft(builtIn, ProgramFolder); });
    RegisterCardService(TCardService::Map, [](TDataInquiry& card, int) { ShowCardMap(card); });
    RegisterCardService(TCardService::Route, [](TDataInquiry& card, int) { StartCardRoute(card); });
    RegisterCardService(TCardService::OpenURL, [](TDataInquiry& card, int) { OpenCardURL(card); });
    // Mail is the one service here that uses the number passed along, to tell the two address
    // fields apart. The others ignore it.
    RegisterCardService(TCardService::Mail, [](TDataInquiry& card, int which) { OpenCardMail(card, which); });
    RegisterCardService(TCardService::QRMap, [](TDataInquiry& card, int) { ShowQRCodeMap(card); });
    RegisterCardService(TCardService::WebSearch, [](TDataInquiry& card, int) { ShowWebSearch(card); });
    RegisterCardService(TCardService::AddExtLink, [](TDataInquiry& card, int) { ShowAddExtURL(card); });
}
