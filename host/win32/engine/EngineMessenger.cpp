/*
 * Queues bytes in both directions between host and app and delivers them from a message-only
 * window's procedure. send and the app's fromApp callback append items, and schedule posts one
 * drain message. drain hands host-bound items to the handler and app-bound items to the app's
 * receive. Items with no receiver yet are put back in order and go out on a later drain, which
 * setMessageHandler, connectApp or another send triggers.
 */
#include "host/win32/engine/EngineMessenger.h"

#include "host/win32/engine/ModuleHandle.h"

namespace tavix::engine {

namespace {

constexpr wchar_t kClassName[] = L"TavixEngineMessenger";
constexpr UINT kDrainMessage = WM_APP + 0x40;

} // namespace

EngineMessenger::EngineMessenger()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &EngineMessenger::windowProcedure;
    wc.hInstance = thisModule();
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc); // fails harmlessly when already registered
    // The USERDATA pointer lets windowProcedure find this object when a drain message arrives.
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, thisModule(), this);
    if (m_window)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    m_hostMessenger.struct_size = sizeof(TavixHostMessenger);
    m_hostMessenger.version = TAVIX_CHANNEL_VERSION;
    m_hostMessenger.host_context = this;
    // The app reaches fromApp with this object as its context.
    m_hostMessenger.send_to_host = &EngineMessenger::fromApp;
}

EngineMessenger::~EngineMessenger()
{
    *m_alive = false;
    close();
    if (m_window) {
        // A drain message already posted then finds no pointer and does nothing.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

bool EngineMessenger::setMessageHandler(const std::string& channel, Handler handler)
{
    if (channel != kWindowChannel)
        return false;
    m_handler = std::move(handler);
    if (m_handler)
        schedule();
    return true;
}

bool EngineMessenger::send(const std::string& channel, std::vector<uint8_t> bytes)
{
    if (channel != kWindowChannel || m_closed)
        return false;
    m_queue.push_back(Item{false, std::move(bytes)});
    schedule();
    return true;
}

void EngineMessenger::connectApp(const TavixAppConnection& connection)
{
    m_app = connection;
    // Without a receive function the app counts as unconnected, and app-bound items wait.
    m_appConnected = connection.receive != nullptr;
    schedule();
}

void EngineMessenger::close()
{
    m_closed = true;
    m_queue.clear();
    m_handler = nullptr;
    m_appConnected = false;
}

void EngineMessenger::fromApp(void* context, const uint8_t* data, size_t size)
{
    auto* self = static_cast<EngineMessenger*>(context);
    if (!self || self->m_closed || (!data && size > 0))
        return;
    // The bytes are copied into the queue; null data with size 0 queues an empty item.
    self->m_queue.push_back(Item{true, std::vector<uint8_t>(data, data + size)});
    self->schedule();
}

void EngineMessenger::schedule()
{
    // At most one drain message is pending; when posting fails m_scheduled stays false, so a later
    // call retries.
    if (m_scheduled || !m_window || m_queue.empty())
        return;
    m_scheduled = PostMessageW(m_window, kDrainMessage, 0, 0) != FALSE;
}

void EngineMessenger::drain()
{
    // Cleared first, so items queued during a delivery can post a new message; this loop also
    // takes them, since it runs until the queue is empty.
    m_scheduled = false;
    // A local copy of the flag outlives this object.
    const std::shared_ptr<bool> alive = m_alive;
    // Items that cannot be delivered yet (no handler, app not connected) keep their order.
    std::deque<Item> waiting;
    while (!m_queue.empty()) {
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        if (item.toHost) {
            if (!m_handler) {
                waiting.push_back(std::move(item));
                continue;
            }
            Handler handler = m_handler; // the handler may replace itself
            handler(item.bytes.data(), item.bytes.size());
        } else {
            if (!m_appConnected) {
                waiting.push_back(std::move(item));
                continue;
            }
            m_app.receive(m_app.app_context, item.bytes.data(), item.bytes.size());
        }
        if (!*alive)
            return; // the delivery ended the engine
    }
    if (m_closed)
        return;
    // The queue is empty here, so pushing the waiting items to the front in reverse keeps their
    // order: with A and B waiting, B is pushed and then A, leaving A first.
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it)
        m_queue.push_front(std::move(*it));
}

LRESULT CALLBACK EngineMessenger::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kDrainMessage) {
        // Null before the constructor sets it and after the destructor clears it.
        if (auto* self = reinterpret_cast<EngineMessenger*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            self->drain();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace tavix::engine
