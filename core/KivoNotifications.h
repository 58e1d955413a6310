/*
 * Gives posters and observers of the SDK's notifications one shared set of names. Being inline,
 * each constant is a single object for the whole program, however many files include this header.
 * Each text equals the identifier of its constant, so code that registers by literal text must use
 * exactly the same spelling.
 */
#pragma once

#include <string>

// Names of the SDK's own notifications on the default notification centre. Like every shared name
// constant here, they are never destroyed: background queues may still post while the process exits.
inline const std::string& KivoNotification_MsgCommiter = *new std::string("KivoNotification_MsgCommiter");
inline const std::string& KivoNotification_KivoSDK_Event_Analytic =
    *new std::string("KivoNotification_KivoSDK_Event_Analytic");
// Process and Finish are separate names, so an observer of one is not called for the other.
inline const std::string& KivoNotification_ComponentInit_Process =
    *new std::string("KivoNotification_ComponentInit_Process");
inline const std::string& KivoNotification_ComponentInit_Finish =
    *new std::string("KivoNotification_ComponentInit_Finish");
inline const std::string& KivoNotification_Common_Protocol_Msg =
    *new std::string("KivoNotification_Common_Protocol_Msg");
inline const std::string& KivoNotification_Common_AppHearbeat =
    *new std::string("KivoNotification_Common_AppHearbeat");
inline const std::string& KivoNotification_LifeCyleOnOpenUrl =
    *new std::string("KivoNotification_LifeCyleOnOpenUrl");
// Begins with "LifeContiue" where its neighbours begin with "LifeCyle", so a search by that prefix
// misses it.
inline const std::string& KivoNotification_LifeContiueUserActivity =
    *new std::string("KivoNotification_LifeContiueUserActivity");
inline const std::string& KivoNotification_LifeCyleDidDeviceToken =
    *new std::string("KivoNotification_LifeCyleDidDeviceToken");
inline const std::string& KivoNotification_OtherAppBackUnusual =
    *new std::string("KivoNotification_OtherAppBackUnusual");
inline const std::string& KivoNotification_UserCancleOpenOtherApp =
    *new std::string("KivoNotification_UserCancleOpenOtherApp");
// The backend client's failures and the network monitor's changes.
inline const std::string& KivoNotification_NetworkChange = *new std::string("KivoNotification_NetworkChange");
inline const std::string& KivoNotification_Response_ParseData_Error =
    *new std::string("KivoNotification_Response_ParseData_Error");
inline const std::string& KivoNotification_Response_StatusCode_Error =
    *new std::string("KivoNotification_Response_StatusCode_Error");
inline const std::string& KivoNotification_Response_SignTimeOut_Error =
    *new std::string("KivoNotification_Response_SignTimeOut_Error");
// The one name in this group that begins with "Request" instead of "Response", so matching on the
// prefix does not catch all four errors.
inline const std::string& KivoNotification_Request_Abnormal_Error =
    *new std::string("KivoNotification_Request_Abnormal_Error");
