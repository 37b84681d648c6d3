-- The lsqlite3 module beyond plain queries: custom functions, aggregates,
-- collations, hooks, backups, statement readers, and misuse. Expected values
-- marked "sqlite3 shell" are what Debian's sqlite3 prints for the same SQL.
local T = require "testlib"
local sqlite3 = require "lsqlite3"

local function memory(sql)
    local db = sqlite3.open_memory()
    if sql then T.eq(db:exec(sql), sqlite3.OK, "set-up SQL") end
    return db
end

local function scalar(db, sql)
    for value in db:urows(sql) do return value end
end

local function tempFile()
    local path = os.tmpname()
    os.remove(path)
    return path
end

T.test("the documented names exist", function()
    local module = {"open", "open_memory", "open_ptr", "backup_init", "complete", "version", "lversion",
                    "temp_directory"}
    local constants = {"OK", "ERROR", "BUSY", "CONSTRAINT", "INTERRUPT", "MISUSE", "ROW", "DONE", "INSERT",
                       "UPDATE", "DELETE", "SELECT", "CREATE_TABLE", "DROP_TABLE", "TRANSACTION", "SAVEPOINT",
                       "FUNCTION", "OPEN_READONLY", "OPEN_READWRITE", "OPEN_CREATE"}
    local db = memory("create table t(x)")
    local stmt = db:prepare("select x from t")
    local methods = {
        [db] = {"busy_handler", "busy_timeout", "changes", "close", "close_vm", "commit_hook", "create_aggregate",
                "create_collation", "create_function", "db_filename", "errcode", "error_code", "errmsg",
                "error_message", "exec", "execute", "get_ptr", "interrupt", "isopen", "last_insert_rowid",
                "load_extension", "nrows", "prepare", "progress_handler", "rollback_hook", "rows",
                "total_changes", "trace", "update_hook", "urows"},
        [stmt] = {"bind", "bind_blob", "bind_names", "bind_parameter_count", "bind_parameter_name", "bind_values",
                  "columns", "finalize", "get_name", "get_named_types", "get_named_values", "get_names",
                  "get_type", "get_types", "get_unames", "get_utypes", "get_uvalues", "get_value", "get_values",
                  "idata", "inames", "isopen", "itypes", "data", "type", "last_insert_rowid", "nrows", "reset",
                  "rows", "step", "urows"},
    }
    local seen = 0
    for _, name in ipairs(module) do T.eq(type(sqlite3[name]), "function", name); seen = seen + 1 end
    for _, name in ipairs(constants) do T.eq(type(sqlite3[name]), "number", name); seen = seen + 1 end
    for object, names in pairs(methods) do
        for _, name in ipairs(names) do T.eq(type(object[name]), "function", name); seen = seen + 1 end
    end
    T.eq(seen, #module + #constants + #methods[db] + #methods[stmt])
    T.eq(sqlite3.lversion(), "0.9.5")
    T.eq(sqlite3.INSERT, 18)
    T.eq(sqlite3.UPDATE, 23)
    T.eq(sqlite3.DELETE, 9)
    stmt:finalize()
    db:close()
end)

T.test("scalar functions return every SQL type", function()
    local db = memory()
    T.eq(db:create_function("echo", 1, function(ctx, v) ctx:result(v) end), true)
    T.eq(db:create_function("as_blob", 1, function(ctx, v) ctx:result_blob(v) end), true)
    T.eq(db:create_function("as_int", 1, function(ctx, v) ctx:result_int(v) end), true)
    T.eq(db:create_function("as_number", 1, function(ctx, v) ctx:result_number(v) end), true)
    T.eq(db:create_function("as_text", 1, function(ctx, v) ctx:result_text(v) end), true)
    T.eq(db:create_function("no_value", 0, function(ctx) ctx:result_null() end), true)
    T.eq(db:create_function("tag", 0, function(ctx) ctx:result(ctx:user_data()) end, "the user value"), true)
    -- sqlite3 shell: select typeof(42), typeof(2.5), typeof('x'), typeof(x'00ff'), typeof(null)
    --   integer|real|text|blob|null
    local cases = {
        {"echo(42)", "integer", 42},
        {"echo(2.5)", "real", 2.5},
        {"echo('x')", "text", "x"},
        {"as_blob(x'610062')", "blob", "a\0b"},
        {"no_value()", "null", nil},
        {"as_int(7.9)", "integer", 7},
        {"as_number(3)", "real", 3},
        {"as_text(12)", "text", "12"},
        {"tag()", "text", "the user value"},
    }
    local checked = 0
    for _, case in ipairs(cases) do
        local stmt, code, message = db:prepare("select typeof(" .. case[1] .. "), " .. case[1])
        T.ok(stmt, case[1] .. ": " .. tostring(message))
        T.eq(stmt:step(), sqlite3.ROW, case[1])
        T.eq(stmt:get_value(0), case[2], case[1] .. " type")
        T.eq(stmt:get_value(1), case[3], case[1] .. " value")
        stmt:finalize()
        checked = checked + 1
    end
    T.eq(checked, #cases)
    -- a function's own error result
    db:create_function("refuse", 0, function(ctx) ctx:result_error("not today") end)
    local stmt = db:prepare("select refuse()")
    T.eq(stmt:step(), sqlite3.ERROR)
    T.eq(db:errmsg(), "not today")
    stmt:finalize()
    db:close()
end)

T.test("an aggregate sums squares over a table", function()
    local db = memory("create table t(x integer); insert into t values (1),(2),(3),(4)")
    local finals = 0
    T.eq(db:create_aggregate("sumsq", 1,
        function(ctx, x) ctx:set_aggregate_data((ctx:get_aggregate_data() or 0) + x * x) end,
        function(ctx)
            finals = finals + 1
            ctx:result_number(ctx:get_aggregate_data() or 0)
            ctx:result_int(ctx:get_aggregate_data() or -1)
        end), true)
    db:create_aggregate("steps", 1, function() end, function(ctx) ctx:result(ctx:aggregate_count()) end)
    -- sqlite3 shell: select sum(x*x), count(*) from t  →  30|4
    T.eq(scalar(db, "select sumsq(x) from t"), 30)
    T.eq(scalar(db, "select steps(x) from t"), 4)
    T.eq(scalar(db, "select sumsq(x) from t where x > 10"), -1, "empty group: final without steps")
    local groups = {}
    for x, s in db:urows("select x % 2, sumsq(x) from t group by x % 2 order by 1") do groups[#groups + 1] = s end
    T.eq(#groups, 2)
    T.eq(groups[1], 4 + 16)
    T.eq(groups[2], 1 + 9)
    T.eq(finals, 4)
    db:close()
end)

T.test("a collation orders names case-insensitively", function()
    local db = memory([[create table names(n text);
        insert into names values ('bob'),('Alice'),('carol'),('Dave'),('alice2')]])
    local compared = 0
    -- nothing returned (lsqlite3's documented form: scripts check for nil)
    T.eq(select("#", db:create_collation("nocase_lua", function(a, b)
        compared = compared + 1
        a, b = a:lower(), b:lower()
        return a < b and -1 or (a > b and 1 or 0)
    end)), 0, "results")
    local order = {}
    for n in db:urows("select n from names order by n collate nocase_lua") do order[#order + 1] = n end
    -- sqlite3 shell: ... order by n collate nocase  →  Alice,alice2,bob,carol,Dave
    T.eq(table.concat(order, ","), "Alice,alice2,bob,carol,Dave")
    T.ok(compared > 0, "the Lua collation ran")
    order = {}
    for n in db:urows("select n from names order by n") do order[#order + 1] = n end
    T.eq(table.concat(order, ","), "Alice,Dave,alice2,bob,carol")
    db:close()
end)

T.test("hooks count changes through triggers and cascades", function()
    local db = memory([[PRAGMA foreign_keys = ON;
        create table parent(id integer primary key);
        create table child(id integer primary key, pid integer references parent(id) on delete cascade);
        create table log(msg text);
        create trigger tr after insert on parent begin insert into log values ('p' || new.id); end;]])
    local ops = {[sqlite3.INSERT] = 0, [sqlite3.UPDATE] = 0, [sqlite3.DELETE] = 0}
    local tables = {}
    db:update_hook(function(udata, op, dbname, tbl, rowid)
        T.eq(udata, "u")
        T.eq(dbname, "main")
        ops[op] = ops[op] + 1
        tables[tbl] = (tables[tbl] or 0) + 1
    end, "u")
    local commits, rollbacks = 0, 0
    db:commit_hook(function(udata) commits = commits + 1 end)
    db:rollback_hook(function(udata) rollbacks = rollbacks + 1 end)
    T.eq(db:exec("insert into parent values (1),(2)"), sqlite3.OK)
    T.eq(db:exec("insert into child values (10,1),(11,1),(12,2)"), sqlite3.OK)
    T.eq(db:exec("update child set pid = 2 where id = 10"), sqlite3.OK)
    T.eq(db:exec("delete from parent where id = 1"), sqlite3.OK)
    -- sqlite3 shell after the same SQL: child has 2 rows, log 2 (one cascade delete, two trigger inserts)
    T.eq(scalar(db, "select count(*) from child"), 2)
    T.eq(ops[sqlite3.INSERT], 7)
    T.eq(ops[sqlite3.UPDATE], 1)
    T.eq(ops[sqlite3.DELETE], 2)
    T.eq(tables.log, 2)
    T.eq(tables.child, 5)
    T.eq(commits, 4, "one autocommit per statement")
    T.eq(rollbacks, 0)

    -- a vetoing commit hook turns COMMIT into a constraint error and a rollback
    db:update_hook(nil)
    db:commit_hook(function() return true end)
    T.eq(db:exec("begin; insert into parent values (9)"), sqlite3.OK)
    T.eq(db:exec("commit"), sqlite3.CONSTRAINT)
    T.eq(rollbacks, 1)
    T.eq(scalar(db, "select count(*) from parent where id = 9"), 0)
    db:commit_hook(nil)

    -- savepoints: ROLLBACK TO undoes the inner insert only
    T.eq(db:exec("create table t(x); begin; insert into t values (5); savepoint a; insert into t values (6);" ..
                 "rollback to a; release a; commit"), sqlite3.OK)
    -- sqlite3 shell: the same SQL leaves count 1, sum 5 in a fresh t
    T.eq(scalar(db, "select count(*) from t"), 1)
    T.eq(scalar(db, "select sum(x) from t"), 5)
    T.eq(rollbacks, 1, "ROLLBACK TO is not a transaction rollback")
    db:close()
end)

T.test("progress, trace and busy handlers", function()
    local db = memory()
    local calls = 0
    db:progress_handler(100, function(udata) calls = calls + 1; return calls >= 3 end)
    local rc = db:exec("with recursive c(i) as (select 1 union all select i + 1 from c) select count(*) from c")
    T.eq(rc, sqlite3.INTERRUPT)
    T.eq(calls, 3)
    db:progress_handler(0, nil)
    T.eq(scalar(db, "with recursive c(i) as (select 1 union all select i + 1 from c limit 1000) select count(*) from c"),
         1000)

    local traced = {}
    db:trace(function(udata, sql) traced[#traced + 1] = udata .. sql end, "> ")
    local stmt = db:prepare("select ?, ?")
    stmt:bind_values(1, "two")
    stmt:step()
    stmt:finalize()
    T.eq(#traced, 1)
    T.eq(traced[1], "> select 1, 'two'")
    db:trace(nil)
    db:close()

    local path = tempFile()
    local a, b = sqlite3.open(path), sqlite3.open(path)
    T.eq(a:exec("create table t(x); begin exclusive; insert into t values (1)"), sqlite3.OK)
    local tries = {}
    b:busy_handler(function(udata, n) tries[#tries + 1] = n; return n < 2 end)
    T.eq(b:exec("insert into t values (2)"), sqlite3.BUSY)
    T.eq(table.concat(tries, ","), "0,1,2")
    local calls = 0
    b:busy_handler(function() calls = calls + 1; if calls > 5 then return false end; return 0 end)
    T.eq(b:exec("insert into t values (2)"), sqlite3.BUSY)
    T.eq(calls, 1, "0 gives up at once")
    a:exec("commit")
    T.eq(b:exec("insert into t values (2)"), sqlite3.OK)
    a:close(); b:close()
    os.remove(path)
end)

T.test("an online backup from memory to a file and back", function()
    local source = memory("create table t(x); insert into t values ('a'), ('b'), (randomblob(20000))")
    local path = tempFile()
    local file = sqlite3.open(path)
    local backup = sqlite3.backup_init(file, "main", source, "main")
    T.ok(backup, "backup object")
    T.eq(backup:step(1), sqlite3.OK)
    T.ok(backup:pagecount() > 1, "several pages")
    T.eq(backup:remaining(), backup:pagecount() - 1)
    T.eq(backup:step(-1), sqlite3.DONE)
    T.eq(backup:remaining(), 0)
    T.eq(backup:finish(), sqlite3.OK)
    T.raises(function() backup:step(1) end, "finished")
    file:close()

    local reopened = sqlite3.open(path)
    T.eq(reopened:db_filename("main"), path)
    local back = memory()
    T.eq(back:db_filename("main"), "")
    T.eq(sqlite3.backup_init(back, "main", reopened, "main"):step(-1), sqlite3.DONE)
    T.eq(scalar(back, "select group_concat(x) from t where typeof(x) = 'text'"), "a,b")
    T.eq(scalar(back, "select length(x) from t where typeof(x) = 'blob'"), 20000)
    local none, code = sqlite3.backup_init(back, "main", back, "main")
    T.eq(none, nil)
    T.eq(code, sqlite3.ERROR)
    reopened:close(); back:close(); source:close()
    os.remove(path)
end)

T.test("statement readers, pointers and the temporary folder", function()
    local db = memory("create table t(id integer primary key, name text, price real); insert into t values (1, 'x', 2.5)")
    local stmt = db:prepare("select id, name, price, 1 + 1 as two from t")
    T.eq(stmt:step(), sqlite3.ROW)
    T.eq(table.concat(stmt:get_names(), ","), "id,name,price,two")
    T.eq(table.concat({stmt:get_unames()}, ","), "id,name,price,two")
    local types = stmt:get_types()
    T.eq(types[1], "INTEGER"); T.eq(types[2], "TEXT"); T.eq(types[3], "REAL"); T.eq(types[4], nil)
    local a, b, c = stmt:get_utypes()
    T.eq(a .. b .. c, "INTEGERTEXTREAL")
    T.eq(stmt:get_named_types().name, "TEXT")
    T.eq(stmt:type().price, "REAL")
    T.eq(stmt:data().name, "x")
    T.eq(stmt:idata()[3], 2.5)
    T.eq(stmt:inames()[4], "two")
    T.eq(stmt:itypes()[1], "INTEGER")
    stmt:finalize()

    local insert = db:prepare("insert into t(name) values (?)")
    insert:bind_values("y")
    T.eq(insert:step(), sqlite3.DONE)
    T.eq(insert:last_insert_rowid(), 2)
    insert:finalize()
    local rows = 0
    local query = db:prepare("select name from t order by id")
    for row in query:nrows() do rows = rows + 1 end
    for name in query:urows() do rows = rows + 1 end  -- a borrowed statement is reset, not finalized
    T.eq(rows, 4)
    T.eq(query:isopen(), true)

    local ptr = db:get_ptr()
    T.eq(type(ptr), "userdata")
    T.eq(sqlite3.open_ptr(ptr), db, "the same object")
    T.raises(function() sqlite3.open_ptr(1) end, "open_ptr")
    local other = memory()
    local otherPtr = other:get_ptr()
    other:close()
    T.raises(function() sqlite3.open_ptr(otherPtr) end, "not an open database")

    -- close_vm(true) finalizes only what the row iterators made
    local iterator = db:rows("select 1")
    T.eq(db:close_vm(true), sqlite3.OK)
    T.eq(iterator(), nil, "iterator of a finalized statement ends")
    T.eq(query:isopen(), true)
    T.eq(db:close_vm(), sqlite3.OK)
    T.eq(query:isopen(), false)

    local previous = sqlite3.temp_directory()
    T.eq(sqlite3.temp_directory("/tmp"), previous)
    T.eq(sqlite3.temp_directory(), "/tmp")
    sqlite3.temp_directory(nil)
    T.eq(sqlite3.temp_directory(), nil)

    local ok, message = db:load_extension("libnothing")
    T.eq(ok, false)
    T.ok(message:find("sqlite_load_extension", 1, true), message)
    db:close()
end)

T.test("errors inside callbacks fail their statement, never the host", function()
    local db = memory("create table t(x); insert into t values (1), (2)")
    -- Hooks and collations cannot return an error: SQLite stops the statement
    -- at its next check (interrupt), or the statement fails when it returns;
    -- a pending error also vetoes the statement's commit.
    local stopped = {[sqlite3.INTERRUPT] = true, [sqlite3.ERROR] = true, [sqlite3.CONSTRAINT] = true}
    local cases = {
        {"function", function()
            db:create_function("boom", 0, function() error("function failed") end)
            return db:exec("select boom()"), sqlite3.ERROR
        end},
        {"aggregate step", function()
            db:create_aggregate("agg", 1, function() error("step failed") end, function(ctx) ctx:result(1) end)
            return db:exec("select agg(x) from t"), sqlite3.ERROR
        end},
        {"aggregate final", function()
            db:create_aggregate("agg2", 1, function() end, function() error("final failed") end)
            return db:exec("select agg2(x) from t"), sqlite3.ERROR
        end},
        {"collation", function()
            db:create_collation("bad", function() error("collation failed") end)
            return db:exec("select cast(x as text) as y from t order by y collate bad"), stopped
        end},
        {"update hook", function()
            db:update_hook(function() error("update hook failed") end)
            local rc = db:exec("insert into t values (3)")
            db:update_hook(nil)
            return rc, stopped
        end},
        {"update hook inside a transaction", function()
            T.eq(db:exec("begin"), sqlite3.OK)
            db:update_hook(function() error("update hook failed") end)
            local stmt = db:prepare("insert into t values (3)")
            local rc = stmt:step()
            local message = db:errmsg()
            stmt:finalize()
            db:update_hook(nil)
            T.eq(db:exec("rollback"), sqlite3.OK)
            return rc, stopped, message
        end},
        {"commit hook", function()
            db:commit_hook(function() error("commit hook failed") end)
            local rc = db:exec("insert into t values (4)")
            db:commit_hook(nil)
            return rc, sqlite3.CONSTRAINT
        end},
        {"progress handler", function()
            db:progress_handler(1, function() error("progress failed") end)
            local rc = db:exec("select count(*) from t")
            db:progress_handler(0, nil)
            return rc, sqlite3.INTERRUPT
        end},
        {"trace", function()
            db:trace(function() error("trace failed") end)
            local rc = db:exec("select 1")
            db:trace(nil)
            return rc, stopped
        end},
        {"exec row", function()
            local ok, err = pcall(db.exec, db, "select x from t", function() error("row failed") end)
            T.eq(ok, false)
            T.ok(tostring(err):find("row failed", 1, true), err)
            return sqlite3.ABORT, sqlite3.ABORT
        end},
    }
    local checked = 0
    for _, case in ipairs(cases) do
        local rc, expected, message = case[2]()
        if type(expected) == "table" then T.ok(expected[rc], case[1] .. " result " .. tostring(rc))
        else T.eq(rc, expected, case[1] .. " result") end
        if case[1] ~= "exec row" then
            message = message or db:errmsg()
            T.ok(message:find("failed", 1, true), case[1] .. ": " .. message)
        end
        checked = checked + 1
    end
    T.eq(checked, #cases)
    T.eq(scalar(db, "select count(*) from t"), 2, "nothing of the failed statements stayed")

    -- the same through a row iterator: the callback's message is raised
    T.raises(function() for _ in db:rows("select boom()") do end end, "function failed")

    -- a callback may not close its own database or finalize its running statement
    db:create_function("close_me", 0, function(ctx) db:close() end)
    T.eq(db:exec("select close_me()"), sqlite3.ERROR)
    T.ok(db:errmsg():find("from inside one of its own calls", 1, true), db:errmsg())
    T.eq(db:isopen(), true)
    local running
    db:create_function("finalize_me", 0, function(ctx) running:finalize() end)
    running = db:prepare("select finalize_me()")
    T.eq(running:step(), sqlite3.ERROR)
    T.ok(db:errmsg():find("the statement is running", 1, true), db:errmsg())
    running:finalize()

    -- a context kept past its call is dead
    local kept
    db:create_function("keep", 0, function(ctx) kept = ctx; ctx:result(1) end)
    T.eq(scalar(db, "select keep()"), 1)
    T.raises(function() kept:result(2) end, "after its call returned")
    T.raises(function() kept:get_aggregate_data() end, "after its call returned")
    db:create_function("plain", 0, function(ctx) ctx:get_aggregate_data() end)
    T.eq(db:exec("select plain()"), sqlite3.ERROR)
    T.ok(db:errmsg():find("not the context of an aggregate", 1, true), db:errmsg())

    -- wrong argument types
    T.raises(function() db:create_function("f", 0, "not a function") end, "function expected")
    T.raises(function() db:create_aggregate("f", 0, function() end) end, "function expected")
    T.raises(function() db:update_hook(42) end, "function expected")
    T.raises(function() sqlite3.backup_init(db, "main", "nope", "main") end, "sqlite3.db expected")
    T.raises(function() sqlite3.open_ptr("text") end, "userdata expected")
    db:close()
    T.raises(function() db:create_function("f", 0, function() end) end, "closed sqlite database")
    T.raises(function() db:update_hook(function() end) end, "closed sqlite database")
end)

T.test("objects survive collection and closing in any order", function()
    -- database dropped together with its statement and backup
    do
        local db = memory("create table t(x); insert into t values (1)")
        local stmt = db:prepare("select x from t")
        stmt:step()
        local target = memory()
        local backup = sqlite3.backup_init(target, "main", db, "main")
        backup:step(1)
        db:create_function("f", 0, function(ctx) ctx:result(1) end)
        db:update_hook(function() end)
    end
    collectgarbage("collect")
    collectgarbage("collect")

    -- a backup whose source closed, a statement whose database closed
    local source = memory("create table t(x)")
    local target = memory()
    local backup = sqlite3.backup_init(target, "main", source, "main")
    local stmt = source:prepare("select x from t")
    T.eq(source:close(), sqlite3.OK)
    T.raises(function() backup:step(-1) end, "finished")
    T.eq(backup:finish(), sqlite3.OK)
    T.raises(function() stmt:step() end, "closed sqlite statement")
    T.eq(stmt:finalize(), sqlite3.OK)
    -- an aggregate left unfinished when its statement goes
    local db = memory("create table t(x); insert into t values (1), (2)")
    local finals = 0
    db:create_aggregate("count_it", 1, function(ctx) ctx:set_aggregate_data({}) end,
                        function(ctx) finals = finals + 1; ctx:result(1) end)
    local partial = db:prepare("select count_it(x) from t group by x")
    T.eq(partial:step(), sqlite3.ROW)
    T.eq(db:close(), sqlite3.OK)
    T.ok(finals >= 1, "finals ran")
    target:close()
    collectgarbage("collect")

    -- callbacks are held until their database closes, and released then
    local held = setmetatable({}, {__mode = "v"})
    local owner = memory()
    do
        local fn = function(ctx) ctx:result(1) end
        local hook = function() end
        held.fn, held.hook = fn, hook
        owner:create_function("held", 0, fn)
        owner:update_hook(hook)
    end
    collectgarbage("collect")
    T.ok(held.fn and held.hook, "held while the database is open")
    T.eq(scalar(owner, "select held()"), 1)
    owner:close()
    collectgarbage("collect")
    T.eq(held.fn, nil, "function released at close")
    T.eq(held.hook, nil, "hook released at close")
end)
