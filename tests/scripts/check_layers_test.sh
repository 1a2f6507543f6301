#!/usr/bin/env bash
# The layer check against small source trees: each tree is a set of files with one include each; the
# check must name exactly the files that break a rule, and pass a tree that breaks none.
# Usage: check_layers_test.sh PATH_TO_CHECK_LAYERS
set -uo pipefail
check=${1:?the path of scripts/check-layers}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Files every tree has: includes that are all allowed.
clean=(
  'screens/users/users_screen.cpp:#include "services/session/user_admin_service.h"'
  'screens/users/users_screen.h:#include <QWidget>'
  'widgets/snack_bar.cpp:#include "database/app_database.h"'
  'config/app_router.cpp:#include "providers/app_context.h"'
  'services/session/user_admin_service.cpp:#include "database/daos/user_dao.h"'
  'services/documents/pdf_service.cpp:#include "services/documents/bill_layouts.h"'
  'providers/app_context.cpp:#include "providers/service_registry.h"'
  'database/daos/user_dao.cpp:#include "database/daos/user_dao.h"'
  'app/main.cpp:#include <QApplication>'
  'services/billing/invoice_service.cpp:#include "services/books/journal_bridge_service.h"'
  'services/books/journal_bridge_service.cpp:#include "services/common/books_session.h"'
  'services/merge/sales_return_merge.cpp:#include "services/billing/returned_quantities.h"'
  'services/reports/daily_sales_service.cpp:#include "database/report_reads.h"'
  'providers/dashboard_notifier.cpp:#include "database/report_reads.h"'
  'widgets/export_helper.cpp:#include "services/documents/table_document.h"'
  'screens/home/home_screen.cpp:#include "screens/invoices/invoices_screen.h"'
  'screens/shell/shell_routes.cpp:#include "screens/billing/billing_routes.h"'
  'screens/billing/bill_line_card.cpp:#include "screens/billing/bill_line_card.h"'
  'database/daos/user_dao.cpp:db.query(QStringLiteral("SELECT * FROM \"users\" WHERE \"id\" = ?"));'
  'database/core/table_ops.cpp:db.execute(QStringLiteral("DELETE FROM \"") + table);'
  'screens/reports/gst_period_pickers.cpp:setWindowTitle(QStringLiteral("SELECT MONTH"));'
  'screens/billing/bill_summary_panel.cpp:button(QStringLiteral("UPDATE & FINALIZE"));'
)

# name | the files added to the clean tree (space-separated path:include pairs, ~ for a space) | the
# files the check must name (space-separated; none means it must pass)
cases=(
  'a clean tree passes||'
  'a screen reading a data-access object|screens/home/user_panel.cpp:#include~"database/daos/user_dao.h"|screens/home/user_panel.cpp'
  'a widget reading one in angle brackets|widgets/busy.h:#include~<database/daos/vendor_dao.h>|widgets/busy.h'
  'the router reading one|config/redirect.cpp:#~include~"database/daos/user_dao.h"|config/redirect.cpp'
  'a service reaching the context|services/documents/pdf_service.cpp:#include~"providers/app_context.h"|services/documents/pdf_service.cpp'
  'a service reaching the registry|services/sync/sync_client.h:#include~"providers/service_registry.h"|services/sync/sync_client.h'
  'a service drawing a window|services/reports/report.cpp:#include~<QLabel>|services/reports/report.cpp'
  'a model drawing a window|models/user.h:#include~<QtWidgets/QWidget>|models/user.h'
  'a domain reaching one above it|services/books/posting.cpp:#include~"services/billing/invoice_service.h"|services/books/posting.cpp'
  'two domains reaching each other|services/sync/a.cpp:#include~"services/lan/lan_mesh.h"|services/sync/a.cpp'
  'billing reaching the merge it sits below|services/billing/returns.cpp:#include~"services/merge/sales_return_merge.h"|services/billing/returns.cpp'
  'the reports reaching the sync engine|services/reports/history.cpp:#include~"services/sync/sync_service.h"|services/reports/history.cpp'
  'a domain the order does not name|services/newthing/x.cpp:#include~"services/common/books_session.h"|services/newthing/x.cpp'
  'a screen choosing the reports connection|screens/reports/daily_sales.cpp:#include~"database/report_reads.h"|screens/reports/daily_sales.cpp'
  'a widget choosing it in angle brackets|widgets/statement_frame.h:#include~<database/report_reads.h>|widgets/statement_frame.h'
  'a widget reaching the context|widgets/invoice_printing.cpp:#include~"providers/app_context.h"|widgets/invoice_printing.cpp'
  'a widget reaching a group of the context|widgets/export_helper.cpp:#~include~"providers/billing_services.h"|widgets/export_helper.cpp'
  'a widget reaching a screen folder|widgets/bill_parts.cpp:#include~"screens/billing/bill_line_card.h"|widgets/bill_parts.cpp'
  'a widget reaching a screen in angle brackets|widgets/pickers.h:#~include~<screens/billing/create_invoice_screen.h>|widgets/pickers.h'
  'a screen taking another folder'"'"'s inner piece|screens/invoices/invoice_list.cpp:#include~"screens/billing/bill_parts.h"|screens/invoices/invoice_list.cpp'
  'a screen opening another folder'"'"'s dialog|screens/dashboard/dashboard_screen.cpp:#include~"screens/catalogue/stale_gst_rates_dialog.h"|screens/dashboard/dashboard_screen.cpp'
  'a screen taking a nested inner piece|screens/returns/a/b.h:#include~"screens/billing/parts/screen_bits.h"|screens/returns/a/b.h'
  'the database reaching a service|database/daos/user_dao.cpp:#include~"services/session/auth_service.h"|database/daos/user_dao.cpp'
  'a model reading the database|models/invoice.h:#include~<database/tables/invoices.h>|models/invoice.h'
  'a utility reaching a service|utils/clock.cpp:#include~"services/common/books_session.h"|utils/clock.cpp'
  'the context reaching a screen|providers/app_context.cpp:#include~"screens/home/home_screen.h"|providers/app_context.cpp'
  'the context reaching a widget|providers/cart.cpp:#~include~"widgets/snack_bar.h"|providers/cart.cpp'
  'a service reaching the router|services/shell/nav.cpp:#include~"config/app_router.h"|services/shell/nav.cpp'
  'the router reaching a screen|config/app_router.cpp:#include~"screens/home/home_screen.h"|config/app_router.cpp'
  'a widget reaching the application|widgets/snack_bar.cpp:#include~"app/halvane_app.h"|widgets/snack_bar.cpp'
  'a screen reaching the application|screens/home/home_screen.cpp:#include~<app/app_routes.h>|screens/home/home_screen.cpp'
  'a screen reaching the device module|screens/billing/scan.cpp:#include~"devices/barcode_scanner_widget.h"|screens/billing/scan.cpp'
  'the device module reaching a screen|devices/camera.cpp:#include~"screens/billing/bill_parts.h"|devices/camera.cpp'
  'a relative include|services/billing/x.cpp:#include~"../books/posting.h"|services/billing/x.cpp'
  'a relative include of a neighbour|widgets/a.cpp:#include~"./a.h"|widgets/a.cpp'
  'a service running its own query|services/change_sets/rows.cpp:QStringLiteral("SELECT~")~+~list~+~QStringLiteral("~FROM~\"")|services/change_sets/rows.cpp'
  'a service setting triggers aside|services/merge/apply.cpp:db.executeScript(QStringLiteral("DROP~TRIGGER~IF~EXISTS~\"")~+~name);|services/merge/apply.cpp'
  'a screen writing a row|screens/home/home.cpp:db.execute(QStringLiteral("UPDATE~\"users\"~SET~\"name\"~=~?"));|screens/home/home.cpp'
  'a model making a table|models/user.h:inline~const~char*~kMake~=~"CREATE~TABLE~IF~NOT~EXISTS~users~(id)";|models/user.h'
  'a provider setting a pragma|providers/app_context.cpp:run("PRAGMA~cache_size~=~-2000");|providers/app_context.cpp'
  'every breach is named|screens/a/a.cpp:#include~"database/daos/a_dao.h" services/b/b.cpp:#include~"providers/app_context.h" utils/c.cpp:#include~<QDialog>|screens/a/a.cpp services/b/b.cpp utils/c.cpp'
)

write() { # root path:include
  local path=${2%%:*} line=${2#*:}
  mkdir -p "$1/$(dirname "$path")"
  printf '%s\n' "${line//\~/ }" >>"$1/$path"
}

failures=0
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name added expected <<<"$c"
  n=$((n + 1))
  root="$work/tree$n"
  for f in "${clean[@]}"; do write "$root" "${f// /\~}"; done
  for f in $added; do write "$root" "$f"; done
  out=$("$check" "$root" 2>&1)
  rc=$?
  named=$(grep -o "^$root/.*" <<<"$out" | sed "s|^$root/||" | sort | tr '\n' ' ' | sed 's/ $//')
  want=$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ -z "$want" ] && [ "$rc" -ne 0 ]; then
    echo "FAIL: $name: the check failed on a clean tree (exit $rc):"$'\n'"$out"
    failures=$((failures + 1))
  elif [ -n "$want" ] && [ "$rc" -ne 1 ]; then
    echo "FAIL: $name: the check exited $rc, not 1:"$'\n'"$out"
    failures=$((failures + 1))
  elif [ "$named" != "$want" ]; then
    echo "FAIL: $name: named [$named], expected [$want]:"$'\n'"$out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done

"$check" "$work/no-such-tree" >/dev/null 2>&1
rc=$?
if [ "$rc" -eq 0 ]; then
  echo "FAIL: a missing source folder passed"
  failures=$((failures + 1))
else
  echo "ok: a missing source folder fails"
fi

[ "$failures" -eq 0 ]
