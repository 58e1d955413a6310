#pragma once

#include <string>

// Names of the SDK's own notifications on the default notification centre.
inline const std::string KivoNotification_MsgCommiter = "KivoNotification_MsgCommiter";
inline const std::string KivoNotification_KivoSDK_Event_Analytic = "KivoNotification_KivoSDK_Event_Analytic";
inline const std::string KivoNotification_ComponentInit_Process = "KivoNotification_ComponentInit_Process";
inline const std::string KivoNotification_ComponentInit_Finish = "KivoNotification_ComponentInit_Finish";
inline const std::string KivoNotification_Common_Protocol_Msg = "KivoNotification_Common_Protocol_Msg";
inline const std::string KivoNotification_Common_AppHearbeat = "KivoNotification_Common_AppHearbeat";
inline const std::string KivoNotification_LifeCyleOnOpenUrl = "KivoNotification_LifeCyleOnOpenUrl";
inline const std::string KivoNotification_LifeContiueUserActivity = "KivoNotification_LifeContiueUserActivity";
inline const std::string KivoNotification_LifeCyleDidDeviceToken = "KivoNotification_LifeCyleDidDeviceToken";
inline const std::string KivoNotification_OtherAppBackUnusual = "KivoNotification_OtherAppBackUnusual";
inline const std::string KivoNotification_UserCancleOpenOtherApp = "KivoNotification_UserCancleOpenOtherApp";
// The backend client's failures and the network monitor's changes.
inline const std::string KivoNotification_NetworkChange = "KivoNotification_NetworkChange";
inline const std::string KivoNotification_Response_ParseData_Error = "KivoNotification_Response_ParseData_Error";
inline const std::string KivoNotification_Response_StatusCode_Error = "KivoNotification_Response_StatusCode_Error";
inline const std::string KivoNotification_Response_SignTimeOut_Error = "KivoNotification_Response_SignTimeOut_Error";
inline const std::string KivoNotification_Request_Abnormal_Error = "KivoNotification_Request_Abnormal_Error";
