/*
 * The C boundary between a host program and the `app` library.
 *
 * The host loads `app` by absolute path from the "data" folder beside the program and calls
 * its one exported entry, `tavix_app_main`. Across this boundary move only plain structs,
 * function pointers and byte buffers holding channel messages (the binary form of
 * channel/Codec.h). Nothing allocated on one side is ever freed on the other.
 *
 * Threading: every function here is called on the host's UI thread, the thread that called
 * the entry, and on no other. No function is called from inside another one of the other
 * side: a side that receives a message acts on it later, from its event loop, or at once but
 * without calling back into the sender before returning.
 *
 * Answers: every call message that one side sends is answered by the other side exactly once,
 * with a reply carrying the call's id (success, error or not implemented). The host's events
 * ("windowHidden", "media") are calls too; the app answers them, the host drops the answers.
 * After `shutdown` nothing more is delivered to the app: replies still due are dropped.
 *
 * Versions: each struct starts with its size in bytes and the version it was written for. A
 * reader accepts a struct whose size is at least the size of the fields it reads. Fields are
 * only ever added at the end, so a reader tells a later field from the size alone and treats
 * one beyond a shorter struct as absent.
 */
#ifndef TAVIX_CHANNEL_H
#define TAVIX_CHANNEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVIX_CHANNEL_VERSION 1u

/* The name under which `app` exports its entry. */
#define TAVIX_APP_ENTRY_NAME "tavix_app_main"

/*
 * Hands one whole message to the other side. `data` belongs to the caller and is valid only
 * during the call: the receiver copies what it keeps and frees nothing. Called on the UI
 * thread only; never re-entered from inside a receive of the same side.
 */
typedef void (*TavixReceiveFn)(void* context, const uint8_t* data, size_t size);

/* Filled in by the host; valid from the entry call until the host has called `shutdown`. */
typedef struct TavixHostMessenger {
    uint32_t struct_size; /* sizeof(TavixHostMessenger) */
    uint32_t version;     /* TAVIX_CHANNEL_VERSION */
    /* Passed back as the first argument of `send_to_host`. Owned by the host. */
    void* host_context;
    /* App → host: one call or reply. The host answers every call exactly once, later, by the
     * app's `receive`. Safe to call until `shutdown` has returned; ignored afterwards. */
    TavixReceiveFn send_to_host;
} TavixHostMessenger;

/* Filled in by the app during the entry; read by the host after the entry has returned 0. */
typedef struct TavixAppConnection {
    uint32_t struct_size; /* sizeof(TavixAppConnection), set by the host before the call */
    uint32_t version;     /* set by the app */
    /* Passed back as the first argument of `receive` and `shutdown`. Owned by the app. */
    void* app_context;
    /* Host → app: one call (an event) or the reply to one of the app's calls. The app answers
     * every call exactly once through `send_to_host`. */
    TavixReceiveFn receive;
    /* Called once, when the window closes and the program is about to end: the app finishes
     * its work in order (its services flush), releases its views and answers nothing more.
     * The host keeps the library loaded and the messenger valid until this returns. */
    void (*shutdown)(void* app_context);
} TavixAppConnection;

/* Given by the host to the entry. */
typedef struct TavixAppEntryArgs {
    uint32_t struct_size; /* sizeof(TavixAppEntryArgs) */
    uint32_t version;     /* TAVIX_CHANNEL_VERSION */
    /* The program's arguments without the program path, as UTF-8; owned by the host and valid
     * during the entry call only. */
    int32_t argc;
    const char* const* argv;
    const TavixHostMessenger* messenger;
    /* The native window (an HWND on Windows) that the app's root view fills as a child window;
     * the host keeps it, sizes it and gives it the keyboard focus, and the app sizes its root
     * view with it. Null when the host adopts the top-level widget "tavixRootView" itself (the
     * Qt host). Absent from hosts older than the field: see TAVIX_APP_ENTRY_ARGS_MIN_SIZE.
     * Once the root view holds what its first paint shows (the shell, or the failure text), the
     * app posts the window message registered as TAVIX_FIRST_FRAME_MESSAGE to this window, once;
     * the host keeps its window hidden until then. */
    void* parent_window;
} TavixAppEntryArgs;

/* The name of the registered window message of `parent_window`'s first frame (wParam and
 * lParam 0). */
#define TAVIX_FIRST_FRAME_MESSAGE "TavixMusic.FirstFrame"

/* The size of the entry arguments of the first hosts, which end with `messenger`. */
#define TAVIX_APP_ENTRY_ARGS_MIN_SIZE (offsetof(TavixAppEntryArgs, parent_window))

/*
 * The entry of `app`, called once by the host on its UI thread after the host has set up its
 * toolkit and its window. The app starts, fills in `connection` and returns 0; any other
 * value means it could not start, and the host ends with exit code 1 without calling
 * `shutdown`. The host owns the event loop. On the Qt host the app creates its root view as a
 * top-level widget named "tavixRootView", which the host places into its window. On the native
 * Windows host, which runs the system's message loop and no toolkit of its own, the app makes
 * its toolkit's application object during the entry, places its root view into
 * `parent_window`, and its toolkit is served by the host's loop (the toolkit's own windows get
 * their messages through it); `shutdown` then also ends the toolkit.
 */
typedef int32_t (*TavixAppEntryFn)(const TavixAppEntryArgs* args, TavixAppConnection* connection);

#ifdef __cplusplus
}
#endif

#endif /* TAVIX_CHANNEL_H */
