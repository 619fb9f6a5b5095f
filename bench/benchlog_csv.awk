#!/usr/bin/awk -f
# The peer benchlog csv is timed against: the plain awk script a user would write to turn orvane
# blocks and veskar reports into the same CSV rows. It trusts its input (no damage checks, no
# quoting), as such a script would; bench/benchlog_speed checks that its rows are benchlog's.
BEGIN {
    OFS = ","
    split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", names, " ")
    for (m = 1; m <= 12; m++)
        month[names[m]] = sprintf("%02d", m)
    split("512 1024 2048 4096 8192 16384", sizes, " ")
    pass["Sequential Writes:"] = "seq_write"; pass["Sequential Reads:"] = "seq_read"
    pass["Random Writes:"] = "rand_write"; pass["Random Reads:"] = "rand_read"
    test["Null loop:"] = "null_loop"; test["Integer:"] = "integer"; test["Multiply:"] = "multiply"
    test["Floating point:"] = "floating_point"; test["Create arrays:"] = "create_arrays"
    test["Copy array:"] = "copy_array"; test["Random copy array:"] = "random_copy_array"
    print "source,block,line,program,started,drive,file_mb,figure,record_size,value,unit"
}
# A rate the report could not compute is printed "n/a", and is an empty field in CSV.
function rate(text) { return text == "n/a" ? "" : text }
FNR == 1 { blocks = 0; calibration = "" }
{ sub(/\r$/, "") }
/^DISK I\/O results for / {
    blocks++; line = FNR; rows = ""
    mb = $5; drive = $10
    started = $16 "-" month[$13] "-" sprintf("%02d", $14) "T" $15
    lead = FILENAME "," blocks "," line ",orvane," started "," drive "," mb ","
    next
}
/^Total elapsed time excluding overhead was:/ { total = $7; next }
/^Total transfer rate was:/ { totalRate = rate($5); next }
/^(Sequential|Random) (Writes|Reads):/ {
    name = pass[$1 " " $2]
    for (k = 1; k <= 6; k++)
        rows = rows lead name "," sizes[k] "," $(k + 2) ",s\n"
    next
}
/^Total Time\(secs\.\):/ {
    for (k = 1; k <= 6; k++)
        rows = rows lead "size_total," sizes[k] "," $(k + 2) ",s\n"
    next
}
/^Total KBytes\/sec:/ {
    for (k = 1; k <= 6; k++)
        rows = rows lead "size_rate," sizes[k] "," rate($(k + 2)) ",KB/s\n"
    printf "%s%stotal,,%s,s\n%stotal_rate,,%s,KB/s\n", rows, lead, total, lead, totalRate
    next
}
/^In [0-9]+ seconds [0-9]+ tests were completed/ { calibration = $4; next }
/^Total elapsed time including overhead was:/ {
    blocks++; elapsed = $7; rows = ""
    lead = FILENAME "," blocks "," FNR ",veskar,,,,"
    next
}
/^(Null loop|Integer|Multiply|Floating point|Create arrays|Copy array|Random copy array):/ {
    split($0, parts, ":")
    name = test[parts[1] ":"]
    n = split(parts[2], field, /[ \t]+/)
    rows = rows lead name ",," field[2] ",s\n" lead name ",," rate(field[3]) ",op/s\n"
    if (field[4] != "")
        rows = rows lead name ",," rate(field[4]) ",B/s\n"
    next
}
/^   Total:/ {
    printf "%s%stotal,,%s,s\n%stotal,,%s,op/s\n%selapsed,,%s,s\n", rows, lead, $2, lead, rate($3), lead, elapsed
    if (calibration != "")
        print lead "calibration,," calibration ",count"
    calibration = ""
    next
}
