// Directory search library: loading, wrappers, name-list handles and folder fields.
#include "search/Dlkelvor17.h"

#include "core/AppSub.h"
#include "core/MsgBoxPos.h"
#include "core/Dlhyp.h"
#include "core/SharedLibrary.h"
#include "search/DicWrapper.h"

#include <cstring>

namespace {

// Binds the entry points of one DLL and puts a checked wrapper in front of those it calls. The
// enumerators are positions in the name list that kelvorLibrary hands to TSharedLibrary, so both
// must keep the same order: EpArea is 2, and the third name is "kelvor_search_area". A search
// wrapper takes the read lock, fetches its pointer, checks arguments and folder fields, clears the
// outputs and only then calls the library. The folder helpers work without the library.
enum Entry : size_t {
    EpTel,
    EpTelOne,
    EpArea,
    EpAreaCount,
    EpAreaFax,
    EpAreaCountFax,
    EpTelMask,
    EpListsOpen,
    EpListsClose
};

TSharedLibrary& kelvorLibrary()
{
    // Made on the first call and never deleted, so no destructor of it runs at program exit.
    static auto* l = new TSharedLibrary(QStringLiteral("Dlkelvor17.dll"),
                                        {"kelvor_search_tel", "kelvor_search_tel_one", "kelvor_search_area",
                                         "kelvor_search_area_count", "kelvor_search_area_fax",
                                         "kelvor_search_area_count_fax", "qem_tel_mask",
                                         "kelvor_name_lists_open", "kelvor_name_lists_close"},
                                        TSharedLibrary::Boxes::ProgramCaption);
    return *l;
}

template <typename F> F entry(Entry e)
{
    return reinterpret_cast<F>(kelvorLibrary().Entry(e));
}

template <typename Rec> bool NormaliseFolders(Rec* rec)
{
    Rec r;
    // The fields are normalised in a copy of the record, and only the two folder fields go back.
    // When the data folder does not fit, && skips the dictionary folder; a field that fails goes
    // back with its old text.
    std::memcpy(&r, rec, sizeof r);
    const bool ok = NormaliseDirFolderField(r.DataFolder) && NormaliseDirFolderField(r.DicFolder);
    std::memcpy(rec->DataFolder, r.DataFolder, sizeof r.DataFolder);
    std::memcpy(rec->DicFolder, r.DicFolder, sizeof r.DicFolder);
    return ok;
}

} // namespace

int LoadDirSearchLibrary(const QString& folder)
{
    switch (kelvorLibrary().Load(DicFolder(folder))) {
    case TSharedLibrary::Loaded:
        return KELVOR_OK;
    case TSharedLibrary::LoadFailed:
        return DirSearchLoadError;
    default:
        return DirSearchEntryPointError;
    }
}

void FreeDirSearchLibrary()
{
    kelvorLibrary().Free();
}

int DirSearchArea(TDirSearchCondRec* cond, TDirHitRec* hits, int32_t* count, TDirCursorRec* cursor,
                  int32_t interval, TSearchProgressCallback callback)
{
    // Held until return, so also across the library call and a callback made during it. Read locks
    // do not exclude each other, so searches on several threads can overlap.
    QReadLocker lock(&kelvorLibrary().Lock());
    const auto call = entry<TKelvorSearchArea>(EpArea);
    if (!call)
        return DirSearchNotLoaded;
    if (!cond || !hits || !count || !cursor || !NormaliseFolders(cond))
        return KELVOR_BAD_ARGUMENT;
    // Checked before the clearing below, which uses it as the length of hits: a PageSize of 200
    // clears 200 records, so the caller's array must hold at least that many.
    const int32_t pageSize = cond->PageSize;
    if (pageSize < 1 || pageSize > DirMaxPageSize)
        return KELVOR_BAD_ARGUMENT;
    std::memset(static_cast<void*>(hits), 0, size_t(pageSize) * sizeof(TDirHitRec));
    *count = 0;
    return call(cond, hits, count, cursor, interval, callback);
}

int DirSearchAreaCount(TDirSearchCondRec* cond, int32_t* count, int32_t interval,
                       TSearchProgressCallback callback)
{
    QReadLocker lock(&kelvorLibrary().Lock());
    const auto call = entry<TKelvorSearchAreaCount>(EpAreaCount);
    if (!call)
        return DirSearchNotLoaded;
    if (!cond || !count || !NormaliseFolders(cond))
        return KELVOR_BAD_ARGUMENT;
    *count = 0;
    return call(cond, count, interval, callback);
}

int DirSearchTel(TDirTelRequestRec* request, TDirDetailRec* details, int32_t* count)
{
    QReadLocker lock(&kelvorLibrary().Lock());
    const auto call = entry<TKelvorSearchTel>(EpTel);
    if (!call)
        return DirSearchNotLoaded;
    if (!request || !details || !count || !NormaliseFolders(request))
        return KELVOR_BAD_ARGUMENT;
    // The whole block is cleared, whatever number of records the library then fills, so a shorter
    // array would be overrun.
    std::memset(static_cast<void*>(details), 0, sizeof(TDirDetailRec) * DirTelBlockSize);
    *count = 0;
    return call(request, details, count);
}

int DirSearchTelOne(TDirTelRequestRec* request, TDirDetailRec* detail, int32_t key)
{
    QReadLocker lock(&kelvorLibrary().Lock());
    const auto call = entry<TKelvorSearchTelOne>(EpTelOne);
    if (!call)
        return DirSearchNotLoaded;
    if (!request || !detail || !NormaliseFolders(request))
        return KELVOR_BAD_ARGUMENT;
    std::memset(static_cast<void*>(detail), 0, sizeof *detail);
    return call(request, detail, key);
}

int32_t OpenDirNameLists(const AnsiString& include, const AnsiString& exclude, int* rc)
{
    QReadLocker lock(&kelvorLibrary().Lock());
    const auto call = entry<TKelvorNameListsOpen>(EpListsOpen);
    int32_t code = DirSearchNotLoaded;
    int32_t handle = 0;
    if (call)
        handle = call(include.constData(), exclude.constData(), &code);
    if (rc)
        *rc = code;
    return handle;
}

void CloseDirNameLists(int32_t handle)
{
    QReadLocker lock(&kelvorLibrary().Lock());
    if (const auto call = entry<TKelvorNameListsClose>(EpListsClose); call && handle != 0)
        call(handle);
}

bool SetDirFolderField(char (&field)[256], const QString& folder)
{
    std::memset(field, 0, sizeof field);
    const AnsiString text = FolderFieldText(folder.trimmed(), int(sizeof field) - 1);
    std::memcpy(field, text.constData(), size_t(text.size()));
    return !text.isEmpty();
}

bool CheckDirFoldersFit(const QString& dataFolder, const QString& dicFolder, QWidget* owner)
{
    const std::pair<QString, QString> folders[] = {{QStringLiteral("電話帳データ"), dataFolder},
                                                   {QStringLiteral("辞書"), dicFolder}};
    for (const auto& [what, folder] : folders) {
        // The same 255 bytes and the same trimming as in SetDirFolderField, so a folder accepted
        // here is accepted there. The loop ends at the first failure, hence one box at most.
        constexpr int width = sizeof(TDirSearchCondRec::DataFolder) - 1;
        TFolderFieldFault fault = TFolderFieldFault::None;
        if (FolderFieldText(folder.trimmed(), width, &fault).isEmpty()) {
            MessageBoxPos(owner, FolderFieldFaultText(what, folder, fault, width), ProductTitle,
                          MsgSeam::MbIconStop);
            return false;
        }
    }
    return true;
}

bool NormaliseDirFolderField(char (&field)[256])
{
    AnsiString text = FieldText(field).trimmed();
    // An empty field stays empty instead of turning into the root "/". Testing the last byte is
    // enough, as 0x2F is never the second byte of a CP932 character.
    if (!text.isEmpty() && !text.endsWith('/'))
        text += '/';
    // Equality is refused too, to keep room for the final zero: 254 bytes plus "/" make 255 and
    // fit, 255 plus "/" make 256 and do not. The field is still unchanged here.
    if (text.size() >= int(sizeof field))
        return false;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.constData(), size_t(text.size()));
    return true;
}

QString DirDataFolder(bool hddInstalled, const QString& hddInstallFolder, const QString& discFolder)
{
    QString folder = hddInstalled ? hddInstallFolder : discFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + (hddInstalled ? QStringLiteral("Dt00/") : QStringLiteral("Quenrid215/"));
}

int ReadDirHitDetail(const TDirSearchCondRec& folders, const AnsiString& number, int32_t key,
                     TDirDetailRec& detail)
{
    TDirTelRequestRec request;
    std::memset(&request, 0, sizeof request);
    SetField(request.Tel, number.trimmed());
    request.Fixed1 = 1;
    // Copied because DirSearchTelOne normalises the folders in place, and the condition is const
    // here.
    std::memcpy(request.DataFolder, folders.DataFolder, sizeof request.DataFolder);
    std::memcpy(request.DicFolder, folders.DicFolder, sizeof request.DicFolder);
    const int rc = DirSearchTelOne(&request, &detail, key);
    if (rc == KELVOR_OK) {
        // Everything but digits goes first, then the hyphens are put in. If the result would leave
        // no byte for the final zero in detail.Tel, the bare digits are stored instead.
        const AnsiString digits = HyphenatePhoneText(KeepNumberChars(FieldText(detail.Tel), KeepDigits));
        SetField(detail.Tel,
                 digits.size() < int(sizeof detail.Tel) ? digits : KeepNumberChars(digits, KeepDigits));
    }
    return rc;
}
