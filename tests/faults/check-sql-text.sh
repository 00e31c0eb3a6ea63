#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# The rule for SQL text: it is made of string literals, and a %N in it is filled only with one
# of the identifier expressions of sql-identifiers.txt (names the program chose); values always
# travel as bound parameters. Also refused: a quoted placeholder ('%1', '?'-style pasting) and
# an SQL literal glued to something with '+'.
#   check-sql-text.sh SOURCE_ROOT
set -eu
root=${1:-$(dirname "$0")/../..}
here=$(cd "$(dirname "$0")" && pwd)
cd "$root"
files=$(find store game catalogue shell widgets tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
# shellcheck disable=SC2086
perl -0777 -e '
    my ($allowed, @files) = @ARGV;
    open(my $fh, "<", $allowed) or die "cannot read $allowed\n";
    my @lines = do { local $/ = "\n"; <$fh> };
    my %ok = map { s/\s+$//r => 1 } grep { !/^#/ && /\S/ } @lines;
    my $sql = qr/\b(select|insert|update|delete|from|where|values|drop|create|alter|pragma)\b/i;
    my $literal = qr/(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)\("((?:[^"\\]|\\.)*)"\)/;
    my ($checked, $bad) = (0, 0);
    for my $file (@files) {
        open(my $in, "<", $file) or die "cannot read $file\n";
        local $/; my $text = <$in>;
        while ($text =~ /$literal(\s*(?:\.arg(\((?:[^()]++|(?3))*\)))*)(\s*\+)?/g) {
            my ($body, $args, $plus, $start) = ($1, $2, $4, $-[0]);
            next unless $body =~ $sql && $body =~ /\s/;
            ++$checked;
            my $line = 1 + (substr($text, 0, $start) =~ tr/\n//);
            if ($body =~ /\x27%\d|%\d\x27/) { print "$file:$line: a value pasted in quotes: \"$body\"\n"; ++$bad; }
            if (defined $plus) { print "$file:$line: SQL text glued with +: \"$body\"\n"; ++$bad; }
            while ($args =~ /\.arg(\(((?:[^()]++|(?1))*)\))/g) {
                my $inner = $2;
                my @parts; my $depth = 0; my $cur = "";
                for my $c (split //, $inner) {
                    if ($c eq "," && $depth == 0) { push @parts, $cur; $cur = ""; next; }
                    $depth++ if $c eq "("; $depth-- if $c eq ")"; $cur .= $c;
                }
                push @parts, $cur;
                for my $p (@parts) {
                    $p =~ s/^\s+|\s+$//g;
                    next if $ok{$p};
                    print "$file:$line: \"$body\" is filled with $p, which is not a known identifier\n";
                    ++$bad;
                }
            }
        }
    }
    print "SQL text check: $checked SQL literals checked, $bad break the rule\n";
    exit($bad ? 1 : 0);
' "$here/sql-identifiers.txt" $files
