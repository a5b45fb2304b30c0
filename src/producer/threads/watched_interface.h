// An interface module as its plug-and-play watcher and its DHCP watcher see it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelcam2 {

class EvisionDevice;

// From MAC text to serial number: the cameras that were last reported present.
using PlugMap = std::map<std::string, std::string>;

// A device of the interface's list. The client tells its MAC and serial number and serves to probe it.
struct ListedCamera {
    std::shared_ptr<EvisionDevice> client; // never null
    bool open = false;
};

class WatchedInterface {
public:
    // The device-list lock. Never hold it to add, remove or delete a watcher: that waits for a running
    // check, which needs the lock.
    virtual void lock() = 0;
    virtual void unlock() = 0;

    // The caller of these three holds the lock.
    virtual std::vector<ListedCamera> getListedCameras() const = 0;
    virtual PlugMap getPlugMap() const = 0;
    // True when the map changed, which fires the plug-and-play event.
    virtual bool updatePlugMap(const std::string& mac, const std::string& serial, bool add) = 0;

protected:
    ~WatchedInterface() = default;
};

} // namespace kelcam2
