#pragma once

// The game-server client and the platform-service requests the application object makes. The
// application calls these two operations when it goes to the background and when it comes back;
// the requests themselves belong to the server clients, which connect here. Until then both do
// nothing, so going to the background and back never sends anything.
class ServerHelper {
public:
    static ServerHelper* getInstance();

    // Uploads the player's summary to the game server (going to the background).
    void InsertUserData();
    // Asks the platform service for the current time (back in the foreground).
    void GetCurrentServerTime();

private:
    ServerHelper() = default;
};
