/*
 * Runs the classroom server's core on the io thread. listen binds acceptors that keep re-arming
 * themselves; each accepted socket becomes a Client held in clients_ by serial and is handed to
 * the opening step, after which the features installed at construction handle its frames. logOn
 * records a connection in online_ by uid, joinRoom and leaveRoom move it between rooms and notify
 * the main channel's handlers, and endSession undoes both before clientClosed forgets the
 * connection. Counters are atomics that other threads read; control answers operator lines, and
 * postControl runs it on the io thread from any thread.
 */
#include "server/core/Server.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

#include "server/core/Client.h"
#include "server/core/Opening.h"
#include "server/features/Features.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"

namespace veltrin::server {

// Fixed order of name=value pairs, e.g. "stats connections=3 active=1 logons=2 ...".
std::string StatsSnapshot::toLine() const {
    std::ostringstream s;
    s << "stats connections=" << connections << " active=" << active << " logons=" << logOns
      << " logon-failures=" << logOnFailures << " frames=" << frames << " relayed=" << relayed
      << " joins=" << joins << " joins-denied=" << joinsDenied << " joins-held=" << joinsHeld
      << " dropped=" << dropped;
    return s.str();
}

// Each counter is loaded on its own with relaxed order, so fields read while the io thread is
// writing need not match one another at a single instant.
StatsSnapshot ServerCounters::snapshot() const {
    StatsSnapshot s;
    s.connections = connections.load(std::memory_order_relaxed);
    s.active = active.load(std::memory_order_relaxed);
    s.logOns = logOns.load(std::memory_order_relaxed);
    s.logOnFailures = logOnFailures.load(std::memory_order_relaxed);
    s.frames = frames.load(std::memory_order_relaxed);
    s.relayed = relayed.load(std::memory_order_relaxed);
    s.joins = joins.load(std::memory_order_relaxed);
    s.joinsDenied = joinsDenied.load(std::memory_order_relaxed);
    s.joinsHeld = joinsHeld.load(std::memory_order_relaxed);
    s.dropped = dropped.load(std::memory_order_relaxed);
    return s;
}

// Rooms exist before installFeatures runs, so features that seed per-room state find every
// configured room; tokens_ may read config_ after the move because config_ is declared earlier.
Server::Server(asio::io_context& io, ServerConfig config, ServerOptions options)
    : io_(io), config_(std::move(config)), options_(options), tokens_(config_.tokens) {
    for (const auto& rc : config_.rooms) rooms_[rc.id] = std::make_unique<Room>(rc);
    installFeatures(*this);
}

Server::~Server() {
    // Clients hold a reference to the server; make sure none outlives it in a running state.
    for (auto& [serial, client] : std::map(clients_)) client->close("server destroyed");
}

asio::ip::tcp::endpoint Server::listen(const std::string& hostPort) {
    // Splitting at the last colon keeps IPv6 hosts intact: "[::1]:8080" gives host "[::1]", then
    // "::1" once the brackets are stripped; ":8080" (colon at 0) is refused.
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0) throw std::invalid_argument("expected HOST:PORT, got " + hostPort);
    std::string host = hostPort.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string portText = hostPort.substr(colon + 1);
    unsigned port = 0;
    // The whole port text must be digits: "80x", an empty port and "70000" all throw, while "0"
    // passes and lets the system pick a port.
    auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || p != portText.data() + portText.size() || port > 65535)
        throw std::invalid_argument("bad port in " + hostPort);

    asio::ip::tcp::resolver resolver(io_);
    const auto results = resolver.resolve(host, portText, asio::ip::resolver_base::passive);
    if (results.empty()) throw std::invalid_argument("cannot resolve " + host);
    // Only the first resolved address is bound.
    const asio::ip::tcp::endpoint endpoint = *results.begin();

    auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(io_);
    acceptor->open(endpoint.protocol());
    acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor->bind(endpoint);
    acceptor->listen(asio::socket_base::max_listen_connections);
    // Read back so that port 0 answers the port actually chosen.
    const auto bound = acceptor->local_endpoint();
    endpoints_.push_back(bound);
    acceptors_.push_back(std::move(acceptor));
    // The handler keeps a reference to the acceptor; the unique_ptr keeps that object in place
    // even when acceptors_ reallocates.
    accept(*acceptors_.back());
    return bound;
}

void Server::accept(asio::ip::tcp::acceptor& acceptor) {
    acceptor.async_accept([this, &acceptor](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        // After stop, even a completed accept is ignored and not re-armed, so no client is created
        // once stopping has begun.
        if (stopped_) return;
        if (!ec) {
            // Serials start at 1 and grow by one per accepted socket; the opening step is set up
            // before the client starts reading.
            auto client = std::make_shared<Client>(*this, std::move(socket), nextSerial_++);
            clients_[client->serial()] = client;
            counters_.connections++;
            counters_.active++;
            startOpening(*this, *client);
            client->start();
        } else if (ec == asio::error::operation_aborted) {
            return;
        }
        // Other accept errors (descriptor limits, aborted handshakes) concern one connection only.
        accept(acceptor);
    });
}

// Listeners close before clients so no connection can arrive while the existing ones are being
// closed; a second call does nothing.
void Server::stop() {
    if (stopped_) return;
    stopped_ = true;
    for (auto& a : acceptors_) {
        asio::error_code ignored;
        a->close(ignored);
    }
    for (auto& [serial, client] : std::map(clients_)) client->close("server stopping");
    for (auto& fn : stopCallbacks_) fn();
}

const Server::SelectorFn* Server::selector(std::int32_t value) const {
    auto it = selectors_.find(value);
    return it == selectors_.end() ? nullptr : &it->second;
}

// A configured account wins over an added one with the same name.
const Account* Server::findAccount(const std::string& userName) const {
    if (const Account* a = config_.findAccount(userName)) return a;
    for (const Account& a : addedAccounts_)
        if (a.userName == userName) return &a;
    return nullptr;
}

// Answers 0 when name and password match, 1 for an unknown name, 2 for a wrong password.
std::uint16_t Server::logOnResult(const std::string& userName, const std::string& password) const {
    const Account* a = findAccount(userName);
    if (!a) return 1;
    return a->password == password ? 0 : 2;
}

// addedAccounts_ is a deque, so push_back leaves references to earlier accounts valid.
const Account& Server::addAccount(Account account) {
    addedAccounts_.push_back(std::move(account));
    return addedAccounts_.back();
}

bool Server::uidTaken(std::int32_t uid) const {
    for (const Account& a : config_.accounts)
        if (a.uid == uid) return true;
    for (const Account& a : addedAccounts_)
        if (a.uid == uid) return true;
    return false;
}

Room* Server::findRoom(std::int32_t id) {
    auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : it->second.get();
}

// Linear scan on the low 16 bits: ids 1 and 65537 both match index 1, and the one first in map
// order (1) is returned.
Room* Server::findRoomByIndex(std::uint16_t roomIndex) {
    for (auto& [id, room] : rooms_)
        if (static_cast<std::uint16_t>(id) == roomIndex) return room.get();
    return nullptr;
}

std::vector<Room*> Server::rooms() {
    std::vector<Room*> out;
    for (auto& [id, room] : rooms_) out.push_back(room.get());
    return out;
}

// A taken id leaves the existing room untouched, and config is moved only after that check.
Room* Server::addRoom(RoomConfig config) {
    const std::int32_t id = config.id;
    if (rooms_.contains(id)) return nullptr;
    auto room = std::make_unique<Room>(std::move(config));
    Room* added = room.get();
    rooms_[id] = std::move(room);
    return added;
}

bool Server::removeRoom(std::int32_t id) {
    auto it = rooms_.find(id);
    if (it == rooms_.end() || it->second->count() != 0) return false;
    rooms_.erase(it);
    return true;
}

Client* Server::findOnline(std::int32_t uid) {
    auto it = online_.find(uid);
    return it == online_.end() ? nullptr : it->second;
}

std::vector<Client*> Server::onlineClients() {
    std::vector<Client*> out;
    for (auto& [uid, c] : online_) out.push_back(c);
    return out;
}

void Server::logOn(Client& client, const Account& account) {
    // Logging the same connection on again only refreshes its session; a different connection of
    // the same uid is told and closed before online_ points at the new one.
    if (Client* earlier = findOnline(account.uid); earlier && earlier != &client) {
        logf("user %s logged on again; closing the earlier connection", account.userName.c_str());
        earlier->sendFrame(cmd::DualUserDisconnect, 0);
        earlier->closeAfterFlush("logged on elsewhere");  // leaves its room at once
    }
    client.session().account = &account;
    client.session().userTypeId = account.userTypeId;
    client.session().status.UID = account.uid;
    online_[account.uid] = &client;
    counters_.logOns++;
}

void Server::joinRoom(Client& client, Room& room, const std::function<void()>& welcome) {
    // Decided before leaving: joining the room one is already in still counts a join and runs
    // welcome, but sends no leave or join events.
    const bool moving = client.room() != &room;
    if (moving) {
        leaveRoom(client);
        room.add(&client);
        client.session().room = &room;
    }
    counters_.joins++;
    if (welcome) welcome();
    if (moving) mainChannel_.notifyJoined(*this, room, client);
}

// The left event comes after removal, so handlers see the room without this client.
void Server::leaveRoom(Client& client) {
    Room* room = client.room();
    if (!room) return;
    room->remove(&client);
    client.session().room = nullptr;
    mainChannel_.notifyLeft(*this, *room, client);
}

void Server::endSession(Client& client) {
    leaveRoom(client);
    if (client.loggedOn()) {
        auto it = online_.find(client.uid());
        // Only erased when the entry still points at this client: after logOn replaced it with a
        // newer connection of the same user, that entry must stay.
        if (it != online_.end() && it->second == &client) online_.erase(it);
    }
}

// endSession may already have run from clientClosing; a second run finds no room and no matching
// online entry, so it changes nothing.
void Server::clientClosed(Client& client, const std::string& reason) {
    endSession(client);
    for (const auto& fn : closedCallbacks_) fn(*this, client);
    counters_.active--;
    if (client.loggedOn())
        logf("connection %llu (%s) closed: %s", static_cast<unsigned long long>(client.serial()),
             client.session().account->userName.c_str(), reason.c_str());
    // Last step: clients_ may hold the final shared_ptr, so the client must not be touched after
    // this.
    clients_.erase(client.serial());
}

void Server::traceFrame(const Client& client, const TCommand& command) {
    // Frames are counted whether or not a trace sink is set.
    counters_.frames++;
    if (!trace_) return;
    trace_("recv " + std::to_string(client.uid()) + " " + std::to_string(command.CommandID) + " " +
           std::to_string(command.DataSize));
}

// Matches the user name or the uid as decimal text, skipping connections that are closing; the
// first match in serial order wins.
std::shared_ptr<Client> Server::findClientByUser(const std::string& who) {
    for (auto& [serial, c] : clients_) {
        if (!c->loggedOn() || c->finishing()) continue;
        if (c->session().account->userName == who || std::to_string(c->uid()) == who) return c;
    }
    return nullptr;
}

// Only the first two words count; anything after the argument is ignored. Built-in names are
// tested before controls_, so a feature command sharing one never runs.
std::string Server::control(const std::string& line) {
    std::istringstream in(line);
    std::string cmd, arg;
    in >> cmd >> arg;
    if (cmd == "stats") return stats().toLine();
    if (cmd == "drop-all") {
        std::size_t n = 0;
        // Counts every connection, logged on or not.
        for (auto& [serial, client] : std::map(clients_)) {
            client->close("dropped by operator");
            ++n;
        }
        return "ok drop-all " + std::to_string(n);
    }
    if (cmd == "drop") {
        auto client = findClientByUser(arg);
        if (!client) return "error no such user " + arg;
        client->close("dropped by operator");
        return "ok drop " + arg;
    }
    if (cmd == "hold-join") {
        if (arg != "on" && arg != "off") return "error hold-join needs on or off";
        holdJoins_ = arg == "on";
        return "ok hold-join " + arg;
    }
    // Each online user as name:uid:room, with room 0 when the user is in none, e.g. "users
    // ana:12:3".
    if (cmd == "users") {
        std::string out = "users";
        for (auto& [uid, c] : online_)
            out += " " + c->session().account->userName + ":" + std::to_string(uid) + ":" +
                   std::to_string(c->room() ? c->room()->id() : 0);
        return out;
    }
    if (cmd == "quit") {
        // Answer first, stop after: the caller prints the answer before the process ends.
        asio::post(io_, [this] { stop(); });
        return "ok quit";
    }
    if (auto it = controls_.find(cmd); it != controls_.end()) return it->second(arg);
    if (cmd.empty()) return "error empty command";
    return "error unknown command " + cmd;
}

// The future becomes ready once the io thread has run control; waiting on it from the io thread
// itself would never return.
std::future<std::string> Server::postControl(std::string line) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto future = promise->get_future();
    asio::post(io_, [this, promise, line = std::move(line)] { promise->set_value(control(line)); });
    return future;
}

}  // namespace veltrin::server
