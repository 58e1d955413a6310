/* The C boundary between the host (palisk) and the engine framework, a shared library loaded
 * from <bundle>/Frameworks/UnityFramework.framework/UnityFramework. Only C types cross it. */
#ifndef PALISK_UNITY_FRAMEWORK_ABI_H
#define PALISK_UNITY_FRAMEWORK_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PALISK_ENGINE_ABI_VERSION 1u
#define PALISK_ENGINE_ENTRY "UnityFrameworkGetFunctions"

/* What the host offers the engine. Every function may be called from any thread. */
typedef struct PaliskHostServices {
    uint32_t abi_version;
    void* context;
    /* Calls a class operation of the host by class and selector name, with one text argument;
     * the engine's plugin reaches "KivoSDK_Unity_IOSPlugin" "pushMsgWithValue:" this way. Runs on
     * the calling thread; returns 0 when no such operation exists. */
    int (*call_class_method)(void* context, const char* class_name, const char* selector, const char* text);
    /* Queues fn(arg) onto the host's main thread. */
    void (*run_on_main)(void* context, void (*fn)(void* arg), void* arg);
    /* Drives the application's lifecycle: "resign", "background", "foreground", "active",
     * "terminate". */
    void (*app_event)(void* context, const char* event);
    void (*open_url)(void* context, const char* url);
    /* Asks the host to end its run loop and exit with the code. */
    void (*quit)(void* context, int code);
    /* A line for the host's console (standard error). */
    void (*log)(void* context, const char* line);
    /* Moves the host's manual clock on by seconds, running the main-queue tasks that fall due
     * on the way. Main thread only (reach it through run_on_main). Returns 1 when the clock
     * moved, 0 when the host's clock is not manual, -1 off the main thread or for seconds that
     * are not a finite number >= 0 (all but 1 do nothing). A host without a manual clock may
     * leave it null. */
    int (*advance_clock)(void* context, double seconds);
} PaliskHostServices;

typedef struct PaliskEngineListener {
    void* context;
    void (*did_unload)(void* context);
    void (*did_quit)(void* context);
} PaliskEngineListener;

typedef struct PaliskEngineInstance PaliskEngineInstance;

/* What the engine offers the host. */
typedef struct PaliskEngineFunctions {
    uint32_t abi_version;
    PaliskEngineInstance* (*instance)(void);
    /* Non-zero once the engine has an application controller (after run_embedded). */
    int (*has_app_controller)(PaliskEngineInstance* engine);
    /* One of the application controller's lifecycle calls, by selector name without the
     * argument: "applicationWillResignActive", "applicationDidEnterBackground",
     * "applicationWillEnterForeground", "applicationDidBecomeActive", "applicationWillTerminate". */
    void (*app_controller_call)(PaliskEngineInstance* engine, const char* selector);
    void (*set_execute_header)(PaliskEngineInstance* engine, const void* header);
    void (*set_data_bundle_id)(PaliskEngineInstance* engine, const char* bundle_id);
    void (*register_listener)(PaliskEngineInstance* engine, const PaliskEngineListener* listener);
    void (*run_embedded)(PaliskEngineInstance* engine, int argc, char** argv, const char* launch_options);
    void (*show_window)(PaliskEngineInstance* engine);
    void (*pause)(PaliskEngineInstance* engine, int paused);
    /* Delivers a message text to a method of a named engine object; any thread. */
    void (*send_message)(PaliskEngineInstance* engine, const char* object, const char* method,
                         const char* message);
} PaliskEngineFunctions;

/* The one exported function. The host table must outlive the engine (it lives until exit). */
typedef const PaliskEngineFunctions* (*PaliskEngineEntry)(const PaliskHostServices* host);

#ifdef __cplusplus
}
#endif

#endif
