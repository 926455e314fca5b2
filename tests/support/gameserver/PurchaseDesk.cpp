/*
 * Plays the server's part for a buying client, one Serve call at a time. Serve polls the socket,
 * greets a new connection, then passes each pending frame to the intercept and, if that declines
 * it, to Answer. Numbering restarts with each connection, while the book and the record counter
 * carry on, so a purchase can be followed across reconnects.
 */
#include "PurchaseDesk.h"

bool PurchaseDesk::Serve(const std::function<bool(const Bytes&)>& intercept, int milliseconds)
{
    _server.Poll(milliseconds);
    if (_server.Connections() != _connections) {
        // A new connection numbers from 1 again and starts with the server's hello.
        _connections = _server.Connections();
        _sequence = 0;
        _lastReceived = 0;
        _server.SendFrame(1000, 0, RecordBody().String("S1"));
    }
    const FakeGameServer::Pump idle = [] {};
    while (_server.PendingFrames() > 0) {
        const Bytes frame = _server.NextFrame(idle, 0);
        FrameReader read(frame, true);
        // Counted before the intercept, so an announcement left unanswered is still in the book.
        // Answer builds its own reader and reads this flag again.
        if (read.Type() == 90 && read.Bool())
            ++book.announcements;
        if (intercept && intercept(frame))
            return true;
        Answer(frame);
    }
    return false;
}

void PurchaseDesk::Answer(const Bytes& frame)
{
    FrameReader read(frame, true);
    const int32_t type = read.Type();
    // These three types leave the acknowledged number alone; 12 bytes are the 8-byte header plus
    // the sequence number.
    if (type != 999 && type != 1010 && type != 1023 && frame.size() >= 12)
        _lastReceived = read.Sequence();
    switch (type) {
    case 1010: {  // the pong keeps the client's watchdog quiet
        FrameReader ping(frame, false);
        // Sent with sequence 0, so the pong does not use up a number of the counted stream.
        _server.SendFrame(1011, 0, RecordBody().Byte(ping.Byte()).Int(_lastReceived).Int(_sequence).Int(0));
        break;
    }
    case 1: {
        RecordBody account;
        account.Int(1).Int(1700000000).Int(_player).String("Ann").String("photo1").Byte(3).Byte(12);
        account.Int(77).Int(1500).Int(900).Int(31).Bool(true);
        account.Int(0).Byte(1).Int(0).Int(3001).Int(2002).Int(17).Byte(0);
        Send(2, account);
        break;
    }
    // Product 4 gives "GoldPack5"; 0 and 6 both give "GoldPack1".
    case 97: {
        // The gold packs 0 to 4 (their sale twins 6 to 10) are the tables' "GoldPack1" to "GoldPack5".
        const std::string title = "GoldPack" + std::to_string((_offered >= 6 ? _offered - 6 : _offered) + 1);
        RecordBody fields;
        fields.String(" ").String(title).String("GoldPackDescription").Long(0).Int(0);
        Send(98, RecordBody().Byte(1).Nested(_offered, fields));
        break;
    }
    case 90: {
        if (read.Bool()) {
            const int32_t product = read.Byte();
            // Never reset, so records stay unique across connections: 100, 101 and so on.
            const int32_t record = _nextRecord++;
            book.accepted.insert(record);
            Send(91, RecordBody().Bool(true).Bool(true).Int(record).Byte(product));
            break;
        }
        for (int32_t n = read.Int(); n > 0; --n) {
            const int32_t record = read.Int();
            const int state = read.Byte();
            const std::string receipt = read.Bool() ? read.String() : std::string();
            const std::string transaction = read.String();
            // The skip comes after the whole entry is read, or the next entry would start at the
            // wrong byte.
            if (state != 1)
                continue;
            if (book.accepted.count(record) == 0)
                ++book.unknownRecords;
            ++book.reportsWithReceipt;
            // Repeating a report for the same record is no double; the same transaction under 100
            // and then 101 is.
            for (const auto& [other, payment] : book.paid)
                if (other != record && payment.transaction == transaction)
                    ++book.doubledPayments;
            book.paid[record] = {transaction, receipt};
            book.acknowledged.insert(record);
            Send(91, RecordBody().Bool(false).Int(record));
        }
        break;
    }
    case 215:
        ++book.rewardClaims;
        break;
    default:
        break;
    }
}
