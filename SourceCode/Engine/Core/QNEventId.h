#pragma once

// Ids of the event bus that cross subsystems (0 to 79). The argument is null unless noted.
// Ids 16 to 37, 56 and 60 are the game's own (posted by the round and the match for the board);
// their names and arguments live with the round. Ids 12, 40, 42, 51, 53 and 67 are not used.
enum _QNEventId : int {
    kEventOptionsChanged = 0,
    kEventDeviceIdAssigned = 1,
    kEventStoreProductsChanged = 2,
    kEventStoreRequestFailed = 3,
    kEventPurchaseCompleted = 4, // the store product
    kEventPurchaseCancelled = 5,
    kEventRestoreFinished = 6,
    kEventRestoreFailed = 7,
    kEventNewsFinished = 8, // null, or the HTTP query status
    kEventChatMessage = 9,
    kEventBulletinBoardOpened = 10,
    kEventBulletinBoardClosed = 11,
    kEventFriendChanged = 13, // the friend's player record
    kEventLoggedIn = 14,
    kEventPlayerValueChanged = 15,
    kEventAccountFlowContinues = 38,
    kEventDisconnected = 39,
    kEventServerAttention = 41,
    kEventStatisticsOpening = 43,
    kEventReplaySeek = 44,
    kEventChatColourChanged = 45,
    kEventTipsToggled = 46,
    kEventAlertShown = 47,
    kEventHelpRequest = 48,
    kEventNewChannelUnits = 49, // the list of new units
    kEventPhotoPicked = 50,
    kEventDownloadProgress = 52,
    kEventDownloadFailed = 54,
    kEventNothingToDownload = 55,
    kEventEmotionsUnmuted = 57,
    kEventInvertCheckersToggled = 58,
    kEventQuickGameChoicesChanged = 59,
    kEventAwaitingMatchOpened = 61,
    kEventFieldsNumerationToggled = 62,
    kEventWoodenBoardToggled = 63,
    kEventShowCustomBoardToggled = 64,
    kEventPlayerDataChanged = 65,
    kEventWeeklyMatchChanged = 66,
    kEventPlayOffline = 68,
    kEventSocialSignIn = 69, // the result code
    kEventEnteredBackground = 70,
    kEventEnteredForeground = 71,
    kEventNotificationMessage = 72,
    kEventAdImpression = 73,
    kEventAdRewarded = 74,
    kEventAdClicked = 75,
    kEventBlackListChanged = 76,
    kEventVolumesChanged = 77,
    kEventMeetsChanged = 78,
    kEventPlayerIdList = 79,
};
