// The RealtimeKit call over libdbus.
#include "platform/realtime_kit.h"

#include <dbus/dbus.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

namespace sonimox {

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kObject = "/org/freedesktop/RealtimeKit1";
// Each blocking call on the bus waits at most this long for its reply.
constexpr int kTimeoutMs = 500;

// A private connection to the system bus, closed when it goes.
class SystemBus {
 public:
  SystemBus() {
    DBusError error;
    dbus_error_init(&error);
    // The error text is dropped; a null bus_ alone tells the callers that there is no system bus.
    // Because the connection is private, closing it in the destructor touches no connection shared
    // with the rest of the process.
    bus_ = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    dbus_error_free(&error);
    // Otherwise libdbus would end the whole program when the system bus disconnects.
    if (bus_) dbus_connection_set_exit_on_disconnect(bus_, FALSE);
  }
  ~SystemBus() {
    if (bus_) {
      // A private connection has to be closed before its last reference is dropped.
      dbus_connection_close(bus_);
      dbus_connection_unref(bus_);
    }
  }
  SystemBus(const SystemBus&) = delete;
  SystemBus& operator=(const SystemBus&) = delete;
  DBusConnection* get() const { return bus_; }

  // Sends the call (taking it over) and returns the reply, or null on an error or time-out.
  DBusMessage* Call(DBusMessage* call) {
    if (!call) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    // An error reply or a time-out comes back as null with the error set. The error is only freed
    // here, so callers learn nothing beyond the null.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus_, call, kTimeoutMs, &error);
    // The call is released on every path past the null check, so a caller must never unref a
    // message it has passed in.
    dbus_message_unref(call);
    dbus_error_free(&error);
    return reply;
  }

 private:
  DBusConnection* bus_ = nullptr;
};

// Reads an integer property of RealtimeKit (int32 or int64 in a variant).
bool IntegerProperty(SystemBus& bus, const char* name, int64_t& value) {
  // Properties.Get takes the interface name and the property name; its single reply argument is a
  // variant.
  DBusMessage* call =
      dbus_message_new_method_call(kService, kObject, "org.freedesktop.DBus.Properties", "Get");
  if (!call) return false;
  const char* interface = kService;
  // For string arguments, append_args takes the address of a const char*, hence the local copies.
  if (!dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                DBUS_TYPE_INVALID)) {
    dbus_message_unref(call);
    return false;
  }
  DBusMessage* reply = bus.Call(call);
  if (!reply) return false;
  bool ok = false;
  DBusMessageIter it, variant;
  // Only int32 and int64 are accepted. Any other reply shape leaves `value` untouched and returns
  // false.
  if (dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
    dbus_message_iter_recurse(&it, &variant);
    const int type = dbus_message_iter_get_arg_type(&variant);
    if (type == DBUS_TYPE_INT32) {
      dbus_int32_t v;
      dbus_message_iter_get_basic(&variant, &v);
      value = v;
      ok = true;
    } else if (type == DBUS_TYPE_INT64) {
      dbus_int64_t v;
      dbus_message_iter_get_basic(&variant, &v);
      value = v;
      ok = true;
    }
  }
  dbus_message_unref(reply);
  return ok;
}

}  // namespace

int RealtimeKitMakeThreadRealtime(pid_t tid, int wanted) {
  SystemBus bus;
  if (!bus.get()) return 0;
  int64_t maxPriority = 0;
  // A missing property, or a maximum below 1, means RealtimeKit offers no usable SCHED_RR
  // priority, so 0 is returned before anything is changed.
  if (!IntegerProperty(bus, "MaxRealtimePriority", maxPriority) || maxPriority < 1) return 0;
  // For example, wanted 40 with a maximum of 20 gives 20, and with a maximum of 99 gives 40.
  const int priority = int(std::min<int64_t>(wanted, maxPriority));
  // RealtimeKit serves only processes whose real-time CPU time is limited to its maximum.
  int64_t rttimeMax = 0;
  // If this property cannot be read, the limit is left alone and the request still goes out.
  if (IntegerProperty(bus, "RTTimeUSecMax", rttimeMax) && rttimeMax > 0) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0 &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > rlim_t(rttimeMax))) {
      limit.rlim_cur = limit.rlim_max = rlim_t(rttimeMax);
      setrlimit(RLIMIT_RTTIME, &limit);
    }
  }
  DBusMessage* call = dbus_message_new_method_call(kService, kObject, kService, "MakeThreadRealtime");
  if (!call) return 0;
  // RealtimeKit takes the thread id as uint64 and the priority as uint32.
  const dbus_uint64_t thread = dbus_uint64_t(tid);
  const dbus_uint32_t level = dbus_uint32_t(priority);
  if (!dbus_message_append_args(call, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &level,
                                DBUS_TYPE_INVALID)) {
    dbus_message_unref(call);
    return 0;
  }
  DBusMessage* reply = bus.Call(call);
  if (!reply) return 0;
  const bool granted = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
  dbus_message_unref(reply);
  // This is the priority that was asked for, which may be below `wanted`.
  return granted ? priority : 0;
}

}  // namespace sonimox
