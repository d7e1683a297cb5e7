// The address list's openers of the notices window and the about box.
#include "maintenance/MaintenanceCommands.h"

#include "addressbook/AdrsList.h"
#include "addressbook/AdrsListServices.h"
#include "core/ShellSub.h"
#include "maintenance/BkupDat.h"
#include "maintenance/Info.h"
#include "maintenance/RestDat.h"
#include "maintenance/SettingsCommands.h"
#include "maintenance/TableToolCommands.h"
#include "maintenance/VerInfo.h"

namespace {

// The backup and restore wizards; the list does the restore's follow-up itself.
void registerBackupCommands()
{
    // The wizard is a local and exec blocks, so it is gone by the time the list gets the result.
    RegisterListCommand(TListCommand::Backup, [](TAddressList& list) {
        TBackupData wizard(&list, list.KeywordNames());
        CenterForm(&wizard, &list);
        return TListCommandResult{wizard.exec() == QDialog::Accepted};
    });
    RegisterListCommand(TListCommand::Restore, [](TAddressList& list) {
        // The callback holds the list by reference, which works because the wizard dies before
        // this handler returns. The wizard calls it after the user's confirmation and before the
        // copy; a false answer leaves everything unrestored.
        TRestoreData wizard(&list, list.KeywordNames(), [&list] { return list.CloseChildWindows(); });
        CenterForm(&wizard, &list);
        TListCommandResult result;
        result.ok = wizard.exec() == QDialog::Accepted;
        // Counts only with an accepted wizard: btnCloseClick has then already moved DataFolder,
        // while a cancelled wizard has switched nothing, whatever its box shows.
        result.changeDataPath = result.ok && wizard.ChangeDataPathChecked();
        return result;
    });
}

} // namespace

void RegisterMaintenanceCommands()
{
    registerBackupCommands();
    RegisterListCommand(TListCommand::Info, [](TAddressList& list) { return RunInfoCommand(&list); });
    RegisterListCommand(TListCommand::StartupNotices,
                        [](TAddressList& list) { return RunStartupNotices(&list); });
    // CancelStartupNotices returns nothing, so the answer is ok in every case and the list goes
    // unused.
    RegisterListCommand(TListCommand::CancelStartupNotices, [](TAddressList&) {
        CancelStartupNotices();
        return TListCommandResult{true};
    });
    RegisterListCommand(TListCommand::Version, [](TAddressList& list) {
        RunVersionInfo(&list);
        return TListCommandResult{true};
    });
    RegisterSettingsCommands();
    RegisterTableToolCommands();
}
